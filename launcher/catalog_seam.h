#pragma once
// The catalog record the icons are built from.
#include "services/catalogs.h"
