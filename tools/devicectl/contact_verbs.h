#pragma once
// "contact": the phone's contacts database on the device console.
#include "tools/devicectl/console.h"

extern const Verb CONTACT_VERB;
