#pragma once
// The system-wide stylus hook and its two gestures: the arc (a stroke up to a highest point and
// down again) sends MESSAGE_RUNTOUCH, the close gesture (four legs: down-left, up-left, up-right,
// down-right) MESSAGE_TOUCHCLOSE, both through the lock message queue. The hook only watches:
// every event is passed on unchanged. Its state is the process's, kept on the thread the system
// calls the procedure on.
#include "platform/types.h"

class GestureHook {
public:
    // Reads the screen and installs the hook; without the hook module or its entry points the
    // program goes on without gestures.
    GestureHook();
    ~GestureHook();
    GestureHook(const GestureHook&) = delete;
    GestureHook& operator=(const GestureHook&) = delete;

    // Whether the system accepted the hook.
    static bool installed();
    static void unhook();
    static LRESULT hook_proc(int code, WPARAM wparam, LPARAM lparam);
    // The arc test on the stroke just ended.
    static bool is_arc();
};
