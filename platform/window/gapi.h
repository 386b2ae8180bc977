#pragma once
// Game input: while open, every key of the device goes to this process's foreground window
// (a keyboard grab), the phone keys included.
#include "platform/types.h"

// Non-zero on success. Opening twice keeps one grab; closing when not open does nothing.
int GXOpenInput();
int GXCloseInput();
// True while the input is open in this process.
bool gx_input_is_open();
