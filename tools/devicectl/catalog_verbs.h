#pragma once
// The shell's view of the device on the console: "shortcut PATH" resolves a Start-menu shortcut,
// "catalog applications|settings|contacts" lists a catalog as the shell builds it.
#include "tools/devicectl/console.h"

extern const Verb SHORTCUT_VERB;
extern const Verb CATALOG_VERB;
