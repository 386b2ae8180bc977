// Game input: a keyboard grab on this process's active (or first shown) top-level window.
#include "platform/gapi.h"

#include "platform/window/wm_state.h"
#include "platform/window/x11_backend.h"

namespace {

bool open = false;

HWND grab_window() {
    auto& s = wm::state();
    if (s.active)
        return s.active;
    for (HWND h : s.z_order) {
        wm::Window* w = wm::find_window(h);
        if (w && w->x11 && w->visible)
            return h;
    }
    return 0;
}

}  // namespace

int GXOpenInput() {
    auto l = wm::lock();
    if (open)
        return 1;
    if (wm::x11::available()) {
        HWND target = grab_window();
        if (!target || !wm::x11::grab_keyboard(target))
            return 0;
    }
    open = true;
    return 1;
}

int GXCloseInput() {
    auto l = wm::lock();
    if (!open)
        return 1;
    open = false;
    if (wm::x11::available())
        wm::x11::ungrab_keyboard();
    return 1;
}

GXKeyList GXGetDefaultKeys(int) {
    GXKeyList keys{};
    keys.vkUp = VK_UP;
    keys.vkDown = VK_DOWN;
    keys.vkLeft = VK_LEFT;
    keys.vkRight = VK_RIGHT;
    keys.vkA = static_cast<short>(VK_F1);
    keys.vkB = static_cast<short>(VK_F2);
    keys.vkC = static_cast<short>(VK_RETURN);
    keys.vkStart = static_cast<short>(VK_F3);
    return keys;
}

bool gx_input_is_open() {
    auto l = wm::lock();
    return open;
}
