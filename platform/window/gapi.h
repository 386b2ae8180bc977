#pragma once
// Game input: while open, every key of the device goes to this process's foreground window
// (a keyboard grab), the phone keys included.
#include "platform/types.h"

struct GXKeyList {
    short vkUp;
    POINT ptUp;
    short vkDown;
    POINT ptDown;
    short vkLeft;
    POINT ptLeft;
    short vkRight;
    POINT ptRight;
    short vkA;
    POINT ptA;
    short vkB;
    POINT ptB;
    short vkC;
    POINT ptC;
    short vkStart;
    POINT ptStart;
};

constexpr int GX_NORMALKEYS = 0x02;
constexpr int GX_LANDSCAPEKEYS = 0x03;

// Non-zero on success. Opening twice keeps one grab; closing when not open does nothing.
int GXOpenInput();
int GXCloseInput();
GXKeyList GXGetDefaultKeys(int options);
// True while the input is open in this process.
bool gx_input_is_open();
