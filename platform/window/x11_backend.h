#pragma once
// The X11 side of the window manager: one connection per process, opened on first use unless
// the process runs headless. Every function here expects the manager's lock to be held, except
// available() and pump(), which take it themselves.
#include "platform/window/wm_state.h"

#include <string>
#include <vector>

namespace wm::x11 {

// Connects on the first call; false when headless (no DISPLAY, ORVANE_HEADLESS=1) or the
// display cannot be opened.
bool available();
int connection_fd();

// Windows: top-level ones (parent_x 0) carry class, pid and the close protocol; children are
// subwindows of their parent's X window, so that X clips the parent's drawing around them. The
// X window id becomes the window handle; 0 on failure.
HWND create_window(const Window& w, const std::u16string& class_name, HWND parent_x, HWND owner);
void destroy_window(HWND hwnd);
void set_title(HWND hwnd, const std::u16string& title);
void set_style(HWND hwnd, DWORD style);
void show(HWND hwnd, bool visible, bool activate);
void move(HWND hwnd, const RECT& rect);
void raise_and_focus(HWND hwnd);
void iconify(HWND hwnd);
void flush();
void sync();

// Reads every waiting X event and turns it into messages of the windows' threads.
void pump();

// Tells every client's windows that the device screen changed (a property of the root window).
void announce_screen_change();

// Keyboard grab for game input.
bool grab_keyboard(HWND hwnd);
void ungrab_keyboard();

}  // namespace wm::x11
