#pragma once
// "devicectl screen [WIDTH HEIGHT [DPI [ORIENTATION]]]": the device screen.
#include "tools/devicectl/console.h"

extern const Verb SCREEN_VERB;
