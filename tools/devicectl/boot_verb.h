#pragma once
// "devicectl boot": the device's start, which starts every program and shortcut in
// \Windows\StartUp, in the order of their names.
#include "tools/devicectl/console.h"

extern const Verb BOOT_VERB;
