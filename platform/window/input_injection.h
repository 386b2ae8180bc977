#pragma once
// Synthetic input through the X server's test extension, for integration tests and tools that
// drive the phone. Every call answers false when no display is used.
#include "platform/window/window.h"

namespace input_injection {

// Pointer at screen coordinates; button 1 down or up where the pointer is.
bool move_pointer(int x, int y);
bool button(bool down);
// A key by its virtual key (letters, digits, F1..F12, arrows, Return, BackSpace, Escape, Tab,
// Space, Home, End, PageUp/Down).
bool key(UINT vk, bool down);
// True when some client holds the keyboard grabbed (a second connection fails to grab it).
bool keyboard_grabbed_elsewhere();
// True when a window manager manages the display (tests that start one wait for it).
bool window_manager_running();
// Announces a WM_COPYDATA of claimed_bytes to a window while the payload holds only the given
// bytes: the receiver must refuse it. False when the announcement could not be sent.
bool send_copydata_claiming(HWND window, const void* data, DWORD bytes, DWORD claimed_bytes, int timeout_ms,
                            bool& accepted);

}  // namespace input_injection
