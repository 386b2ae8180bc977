// Synthetic input with XTEST on the process's own connection.
#include "platform/window/input_injection.h"

#include "platform/window/x11_backend.h"
#include "platform/window/x11_connection.h"
#include "platform/window/x11_ipc.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace input_injection {

namespace {

Display* dpy() { return static_cast<Display*>(wm::x11::display()); }

// Letters become the unshifted keysym: 'C' gives XK_a + 2, which is XK_c. The ranges work by
// offset because both the virtual keys and the keysyms run consecutively there.
KeySym keysym_of(UINT vk) {
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F12)
        return XK_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_BACK: return XK_BackSpace;
    case VK_TAB: return XK_Tab;
    case VK_RETURN: return XK_Return;
    case VK_ESCAPE: return XK_Escape;
    case VK_SPACE: return XK_space;
    case VK_PRIOR: return XK_Prior;
    case VK_NEXT: return XK_Next;
    case VK_END: return XK_End;
    case VK_HOME: return XK_Home;
    case VK_LEFT: return XK_Left;
    case VK_UP: return XK_Up;
    case VK_RIGHT: return XK_Right;
    case VK_DOWN: return XK_Down;
    default: return NoSymbol;
    }
}

bool ready() { return wm::x11::available(); }

bool done(Bool sent) {
    // Waits until the server has handled the request. Events read in the meantime sit in Xlib's
    // own queue, where a wait on the socket would not notice them, hence the wake call that
    // follows.
    XSync(dpy(), False);
    wm::x11::wake_if_events_queued();
    return sent != 0;
}

}  // namespace

bool window_manager_running() {
    auto l = wm::lock();
    return ready() && wm::x11::window_manager_running();
}

bool move_pointer(int x, int y) {
    auto l = wm::lock();
    if (!ready())
        return false;
    // Screen -1 means the one the pointer is on. The last argument is a delay, and CurrentTime is
    // 0, so the event goes out at once.
    return done(XTestFakeMotionEvent(dpy(), -1, x, y, CurrentTime));
}

bool button(bool down) {
    auto l = wm::lock();
    if (!ready())
        return false;
    return done(XTestFakeButtonEvent(dpy(), 1, down ? True : False, CurrentTime));
}

bool key(UINT vk, bool down) {
    auto l = wm::lock();
    if (!ready())
        return false;
    KeySym ks = keysym_of(vk);
    KeyCode code = ks == NoSymbol ? 0 : XKeysymToKeycode(dpy(), ks);
    // Code 0 covers both a virtual key without a keysym and a keysym that the current keyboard map
    // has no key for.
    if (!code)
        return false;
    return done(XTestFakeKeyEvent(dpy(), code, down ? True : False, CurrentTime));
}

bool keyboard_grabbed_elsewhere() {
    auto l = wm::lock();
    if (!ready())
        return false;
    // A client that holds the grab can grab again with success, so only a separate connection
    // shows it. A grab by this process's own main connection therefore counts too.
    Display* other = XOpenDisplay(nullptr);
    if (!other)
        return false;
    int r = XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // A successful probe holds the keyboard itself and has to give it back.
    if (r == GrabSuccess)
        XUngrabKeyboard(other, CurrentTime);
    XCloseDisplay(other);
    return r == AlreadyGrabbed;
}

bool send_copydata_claiming(HWND window, const void* data, DWORD bytes, DWORD claimed_bytes, int timeout_ms,
                            bool& accepted) {
    if (!ready())
        return false;
    COPYDATASTRUCT cds{0, bytes, const_cast<void*>(data)};
    LRESULT result = 0;
    // cds carries the real size and claimed_bytes travels beside it. The receiver's answer comes
    // back in accepted, while the return value only says that a display was there to try on;
    // without one, accepted is left untouched.
    accepted = wm::x11::send_copydata(window, 0, cds, result, claimed_bytes, timeout_ms);
    return true;
}

}  // namespace input_injection
