// Game input: a keyboard grab on this process's active (or first shown) top-level window.
#include "platform/window/gapi.h"

#include "platform/window/backend.h"
#include "platform/window/wm_state.h"

namespace {

// Read and written under the wm lock. Opens are not counted, so one close ends the grab after any
// number of them.
bool open = false;

// Reads shared window state, so the caller holds the lock. The active window is taken as it is;
// only the fallback search asks for a native, visible one.
HWND grab_window() {
    auto& s = wm::state();
    if (s.active)
        return s.active;
    for (HWND h : s.z_order) {
        wm::Window* w = wm::find_window(h);
        if (w && w->native && w->visible)
            return h;
    }
    return 0;
}

}  // namespace

int GXOpenInput() {
    auto l = wm::lock();
    if (open)
        return 1;
    if (!wm::backend().grab_keyboard(grab_window()))
        return 0;
    // Set only after the grab succeeded, so a failed open can be tried again.
    open = true;
    return 1;
}

int GXCloseInput() {
    auto l = wm::lock();
    if (!open)
        return 1;
    open = false;
    wm::backend().ungrab_keyboard();
    return 1;
}

bool gx_input_is_open() {
    auto l = wm::lock();
    return open;
}
