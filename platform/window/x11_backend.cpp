// The process's X connection and its top-level windows; X events become window messages of the
// windows' threads.
#include "platform/window/x11_backend.h"

#include "platform/utf8.h"
#include "platform/window/backend.h"
#include "platform/window/x11_connection.h"
#include "platform/window/x11_input_method.h"
#include "platform/window/x11_ipc.h"
#include "platform/window/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

namespace wm::x11 {

namespace {

struct Connection {
    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    ::Window ipc = 0;
    bool detectable_repeat = false;
    std::set<unsigned> keys_down;
    std::set<HWND> focus_on_map;
};

Connection* connection = nullptr;
bool tried = false;
int trapped_error = 0;
unsigned long trap_serial = 0;  // the first request whose errors count

int on_x_error(Display*, XErrorEvent* e) {
    if (e->serial >= trap_serial)
        trapped_error = e->error_code;
    return 0;
}

bool headless_requested() {
    const char* h = std::getenv("ORVANE_HEADLESS");
    if (h && std::strcmp(h, "1") == 0)
        return true;
    const char* d = std::getenv("DISPLAY");
    return !d || !*d;
}

std::unordered_map<std::string, Atom>& atom_cache() {
    static std::unordered_map<std::string, Atom> atoms;
    return atoms;
}

void set_cardinal(::Window w, const char* name, unsigned long value) {
    XChangeProperty(connection->display, w, atom(name), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}

// Each atom asked for alone is a round trip to the server: those of every start are asked for
// in one.
void intern_startup_atoms(Display* d) {
    const char* names[] = {"_ORVANE_HIDDEN",
                           "_NET_WM_PID",
                           "_NET_SUPPORTING_WM_CHECK",
                           "WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "UTF8_STRING",
                           "_NET_WM_NAME",
                           "_ORVANE_THREAD",
                           "_ORVANE_STYLE",
                           "_ORVANE_POST",
                           "_NET_CLIENT_LIST_STACKING"};
    constexpr int COUNT = sizeof names / sizeof names[0];
    Atom atoms[COUNT] = {};
    if (XInternAtoms(d, const_cast<char**>(names), COUNT, False, atoms) == 0)
        return;
    for (int i = 0; i < COUNT; ++i)
        atom_cache().emplace(names[i], atoms[i]);
}

void connect() {
    if (headless_requested())
        return;
    XInitThreads();
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    XSetErrorHandler(on_x_error);
    intern_startup_atoms(d);
    connection = new Connection;
    connection->display = d;
    connection->screen = DefaultScreen(d);
    connection->root = RootWindow(d, connection->screen);
    Bool supported = False;
    connection->detectable_repeat = XkbSetDetectableAutoRepeat(d, True, &supported) && supported;
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    connection->ipc =
        XCreateWindow(d, connection->root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attrs);
    set_cardinal(connection->ipc, "_ORVANE_HIDDEN", 1);
    set_cardinal(connection->ipc, "_NET_WM_PID", process_id());
    XSelectInput(d, connection->root, PropertyChangeMask | StructureNotifyMask);
    XFlush(d);
}

Window* local(HWND hwnd) { return find_window(hwnd); }

// The deepest visible child of a window under a point of its client area; x and y become that
// child's client coordinates.
HWND hit_child(HWND hwnd, int& x, int& y) {
    for (;;) {
        HWND found = 0;
        for (auto& [h, w] : state().windows) {
            if (w->parent != hwnd || !(w->style & WS_CHILD) || !w->visible || w->destroying)
                continue;
            if (x >= w->rect.left && x < w->rect.right && y >= w->rect.top && y < w->rect.bottom)
                found = h;
        }
        if (!found)
            return hwnd;
        Window* c = local(found);
        x -= c->rect.left;
        y -= c->rect.top;
        hwnd = found;
    }
}

// The window that takes a pointer event at (x, y) of a top-level window: the capture when one
// is set, else the window under the point. x and y become its client coordinates.
HWND pointer_target(HWND top, int& x, int& y) {
    HWND capture = state().capture;
    if (capture && local(capture)) {
        POINT o = screen_origin(*local(top));
        POINT c = screen_origin(*local(capture));
        x += o.x - c.x;
        y += o.y - c.y;
        return capture;
    }
    return hit_child(top, x, y);
}

HWND key_target(HWND top) {
    HWND focus = state().focus;
    return focus && top_level_of(focus) == top ? focus : top;
}

void map_raised(Window* w, HWND hwnd, bool focus);

// Where a top-level window's client area lies on the screen: a window manager that frames the
// window reports it with a synthetic event in root coordinates, the server's own event is
// relative to the parent (the frame, or the root).
POINT screen_position(const XConfigureEvent& e) {
    if (e.send_event || e.event == connection->root)
        return POINT{e.x, e.y};
    int x = e.x, y = e.y;
    ::Window child = 0;
    XTranslateCoordinates(connection->display, e.window, connection->root, 0, 0, &x, &y, &child);
    return POINT{x, y};
}

// A disabled window, or a child of a disabled one, takes no input (a modal box disables its
// owner).
bool takes_input(HWND hwnd) {
    for (Window* w = local(hwnd); w; w = (w->style & WS_CHILD) ? local(w->parent) : nullptr) {
        if (w->style & WS_DISABLED)
            return false;
    }
    return true;
}

void post_pointer(HWND top, UINT message, WPARAM keys, int x, int y, Time time, int x_root, int y_root) {
    HWND target = pointer_target(top, x, y);
    if (!takes_input(target))
        return;
    post_input(MSG{target,
                   message,
                   keys,
                   MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)),
                   static_cast<DWORD>(time),
                   {x_root, y_root}});
}

// X reports an auto-repeat without detectable repeat as a release and a press with one time.
bool is_repeat_release(const XKeyEvent& e) {
    Display* d = connection->display;
    if (!XEventsQueued(d, QueuedAfterReading))
        return false;
    XEvent next;
    XPeekEvent(d, &next);
    return next.type == KeyPress && next.xkey.keycode == e.keycode && next.xkey.time == e.time;
}

// Keys released while another client had the focus sent us no release: only the keys that are
// still held count as down, else their next press would look like an auto-repeat.
void forget_released_keys() {
    if (connection->keys_down.empty())
        return;
    char held[32] = {};
    XQueryKeymap(connection->display, held);
    auto& down = connection->keys_down;
    for (auto it = down.begin(); it != down.end();) {
        bool still = *it < 256 && (held[*it / 8] & (1 << (*it % 8)));
        it = still ? std::next(it) : down.erase(it);
    }
}

// Characters typed beside (or without) a key message, in order.
void post_chars(HWND target, const std::u16string& text, const XKeyEvent& e) {
    for (const char16_t c : text)
        post_input(MSG{target, WM_CHAR, c, 1, static_cast<DWORD>(e.time), {e.x_root, e.y_root}});
}

void on_key(HWND hwnd, XKeyEvent& e, bool press) {
    const HWND top = top_level_of(hwnd);
    KeySym plain = XLookupKeysym(&e, 0);
    WPARAM vk = vk_from_keysym(plain);
    if (!vk) {
        // A key the phone lacks (é, ж, €, or a symbol beyond the BMP) still types its text.
        HWND target = key_target(top);
        if (press && takes_input(target))
            post_chars(target, typed_text(&e, top), e);
        return;
    }
    if (!press && !connection->detectable_repeat && is_repeat_release(e))
        return;
    bool repeat = connection->keys_down.count(e.keycode) != 0;
    if (press)
        connection->keys_down.insert(e.keycode);
    else
        connection->keys_down.erase(e.keycode);
    LPARAM lparam = 1 | static_cast<LPARAM>((e.keycode & 0xFF) << 16);
    if (press && repeat)
        lparam |= 1 << 30;
    if (!press)
        lparam |= static_cast<LPARAM>(0xC0000000u);
    HWND target = key_target(top);
    if (!takes_input(target))
        return;
    MSG msg{target, press ? WM_KEYDOWN : WM_KEYUP, vk, lparam, static_cast<DWORD>(e.time), {e.x_root, e.y_root}};
    std::u16string typed = press ? typed_text(&e, top) : std::u16string();
    if (typed.size() == 1) {
        Window* w = local(target);
        ThreadQueue& q = queue_of(w->thread);
        q.key_chars.push_back(KeyChar{msg.time, vk, typed[0]});
        if (q.key_chars.size() > 64)
            q.key_chars.pop_front();
    }
    post_input(msg);
    if (typed.size() > 1)
        post_chars(target, typed, e);
}

// Runs a call on the window's thread, as a message sent to it.
void send_to_thread(HWND hwnd, std::function<LRESULT()> run) {
    Window* w = local(hwnd);
    if (!w)
        return;
    auto item = std::make_shared<SentMessage>();
    item->hwnd = hwnd;
    item->run = std::move(run);
    queue_sent(w->thread, item);
}

void screen_changed() {
    for (HWND h : state().z_order) {
        Window* w = local(h);
        if (!w)
            continue;
        ThreadQueue& q = queue_of(w->thread);
        q.posted.push_back(MSG{h, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0, GetTickCount(), {0, 0}});
        wake(q);
    }
}

void on_client_message(XClientMessageEvent& e) {
    HWND hwnd = static_cast<HWND>(e.window);
    if (e.message_type == atom("WM_PROTOCOLS") && static_cast<Atom>(e.data.l[0]) == atom("WM_DELETE_WINDOW")) {
        if (local(hwnd))
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return;
    }
    // Only application messages cross processes: system messages may carry pointers.
    if (e.message_type == atom("_ORVANE_POST") && local(hwnd) && static_cast<UINT>(e.data.l[0]) >= WM_USER) {
        PostMessageW(hwnd, static_cast<UINT>(e.data.l[0]), static_cast<WPARAM>(static_cast<std::uint32_t>(e.data.l[1])),
                     static_cast<LPARAM>(static_cast<std::int32_t>(e.data.l[2])));
        return;
    }
    handle_client_message(&e);
}

void on_event(XEvent& ev) {
    if (ev.type == ClientMessage) {
        on_client_message(ev.xclient);
        return;
    }
    if (ev.type == MappingNotify) {
        keyboard_map_changed(&ev);
        return;
    }
    if (ev.xany.window == connection->root) {
        if ((ev.type == PropertyNotify && ev.xproperty.atom == atom("_ORVANE_DEVICE_SCREEN")) ||
            ev.type == ConfigureNotify)
            screen_changed();
        return;
    }
    HWND hwnd = static_cast<HWND>(ev.xany.window);
    Window* w = local(hwnd);
    if (!w || w->destroying)
        return;
    switch (ev.type) {
    case ButtonPress:
        if (ev.xbutton.button == Button1)
            post_pointer(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ev.xbutton.x, ev.xbutton.y, ev.xbutton.time,
                         ev.xbutton.x_root, ev.xbutton.y_root);
        break;
    case ButtonRelease:
        if (ev.xbutton.button == Button1)
            post_pointer(hwnd, WM_LBUTTONUP, 0, ev.xbutton.x, ev.xbutton.y, ev.xbutton.time, ev.xbutton.x_root,
                         ev.xbutton.y_root);
        break;
    case MotionNotify:
        post_pointer(hwnd, WM_MOUSEMOVE, (ev.xmotion.state & Button1Mask) ? MK_LBUTTON : 0, ev.xmotion.x, ev.xmotion.y,
                     ev.xmotion.time, ev.xmotion.x_root, ev.xmotion.y_root);
        break;
    case KeyPress:
    case KeyRelease:
        if (!filter_key_event(&ev, top_level_of(hwnd)))
            on_key(hwnd, ev.xkey, ev.type == KeyPress);
        break;
    case Expose: {
        RECT r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height};
        invalidate(hwnd, &r, false);
        break;
    }
    case MapNotify:
        w->mapped = true;
        // Focus as asked when the window was shown: through the window manager where one runs
        // (it may otherwise hand the focus on by its own rules), else directly.
        if (connection->focus_on_map.erase(hwnd)) {
            if (window_manager_running())
                activate_foreign(hwnd);
            else
                XSetInputFocus(connection->display, ev.xmap.window, RevertToPointerRoot, CurrentTime);
        }
        break;
    case UnmapNotify:
        w->mapped = false;
        // Unmapped after our last map request (by a window manager, say): mapping it again
        // takes a new request.
        if (ev.xany.serial >= w->map_serial)
            w->map_asked = false;
        // An iconify that the window manager carried out only after the window was shown
        // again: show it once more.
        if (w->iconify_pending) {
            w->iconify_pending = false;
            if (w->visible && !w->minimized && !w->map_asked)
                map_raised(w, hwnd, state().active == hwnd);
        }
        break;
    case ConfigureNotify: {
        int width = ev.xconfigure.width, height = ev.xconfigure.height;
        bool resized = width != w->rect.right - w->rect.left || height != w->rect.bottom - w->rect.top;
        if (!(w->style & WS_CHILD)) {
            POINT at = screen_position(ev.xconfigure);
            w->rect.left = at.x;
            w->rect.top = at.y;
        }
        w->rect.right = w->rect.left + width;
        w->rect.bottom = w->rect.top + height;
        if (resized)
            invalidate(hwnd, nullptr, false);
        break;
    }
    case FocusIn:
    case FocusOut:
        if (ev.type == FocusIn)
            forget_released_keys();
        if (ev.xfocus.detail == NotifyInferior || ev.xfocus.detail == NotifyPointer)
            break;
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab)
            break;
        send_to_thread(hwnd, [hwnd, in = ev.type == FocusIn] {
            focus_changed(hwnd, in);
            return LRESULT{0};
        });
        break;
    default: break;
    }
}

}  // namespace

void* display() { return connection ? connection->display : nullptr; }
unsigned long root_window() { return connection ? connection->root : 0; }
unsigned long ipc_window() { return connection ? connection->ipc : 0; }

unsigned long atom(const char* name) {
    // Cached: each XInternAtom is a round trip, which would also flush half-built windows.
    auto& atoms = atom_cache();
    auto it = atoms.find(name);
    if (it != atoms.end())
        return it->second;
    Atom a = XInternAtom(connection->display, name, False);
    atoms.emplace(name, a);
    return a;
}

// Errors of earlier requests are told apart by their serial, without a round trip to flush them.
void trap_errors() {
    trap_serial = NextRequest(connection->display);
    trapped_error = 0;
}

bool trapped_ok() {
    XSync(connection->display, False);
    return trapped_reply_ok();
}

bool trapped_reply_ok() {
    bool ok = trapped_error == 0;
    trapped_error = 0;
    wake_if_events_queued();
    return ok;
}

bool events_queued() {
    // After a reply, Xlib keeps events that came with it in XCB's queue, where XQLength does not
    // count them: asking after reading moves them into Xlib's queue without blocking.
    return connection && XEventsQueued(connection->display, QueuedAfterReading) > 0;
}

void wake_if_events_queued() {
    // Events that a round trip read no longer show on the connection's file descriptor: wake
    // the waiting threads, so that they pump them.
    if (!events_queued())
        return;
    for (auto& [thread, q] : state().queues)
        wake(*q);
}

bool window_manager_running() {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool running = false;
    trap_errors();
    if (XGetWindowProperty(connection->display, connection->root, atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        ::Window check = *reinterpret_cast<::Window*>(data);
        XWindowAttributes attrs;
        running = XGetWindowAttributes(connection->display, check, &attrs) != 0;
    }
    if (data)
        XFree(data);
    return trapped_ok() && running;
}

bool available() {
    auto l = lock();
    if (!tried) {
        tried = true;
        connect();
    }
    return connection != nullptr;
}

int connection_fd() { return connection ? ConnectionNumber(connection->display) : -1; }

HWND create_window(const Window& w, const std::u16string& class_name, HWND parent_x, HWND owner) {
    Display* d = connection->display;
    XSetWindowAttributes attrs{};
    attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    attrs.background_pixel = BlackPixel(d, connection->screen);
    int width = std::max<int>(1, w.rect.right - w.rect.left), height = std::max<int>(1, w.rect.bottom - w.rect.top);
    ::Window xw = XCreateWindow(d, parent_x ? parent_x : connection->root, w.rect.left, w.rect.top,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attrs);
    if (!xw)
        return 0;
    if (parent_x)
        return static_cast<HWND>(xw);
    // As XSetWMProtocols does, without asking the server for WM_PROTOCOLS again.
    Atom protocols[] = {atom("WM_DELETE_WINDOW")};
    XChangeProperty(d, xw, atom("WM_PROTOCOLS"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(protocols), 1);
    std::string name = to_utf8(class_name);
    XClassHint hint{const_cast<char*>(name.c_str()), const_cast<char*>(name.c_str())};
    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.x = w.rect.left;
    size.y = w.rect.top;
    size.width = width;
    size.height = height;
    XSetWMNormalHints(d, xw, &size);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    XChangeProperty(d, xw, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace, reinterpret_cast<unsigned char*>(host),
                    static_cast<int>(std::strlen(host)));
    set_cardinal(xw, "_NET_WM_PID", process_id());
    set_cardinal(xw, "_ORVANE_THREAD", w.thread);
    set_title(static_cast<HWND>(xw), w.text);
    set_style(static_cast<HWND>(xw), w.style);
    if (owner)
        XSetTransientForHint(d, xw, owner);
    // The class comes last: other processes find windows by class and must see them complete.
    XSetClassHint(d, xw, &hint);
    XFlush(d);
    return static_cast<HWND>(xw);
}

void destroy_window(HWND hwnd) {
    forget_presented(hwnd);
    forget_input_context(hwnd);
    connection->focus_on_map.erase(hwnd);
    XDestroyWindow(connection->display, hwnd);
    XFlush(connection->display);
}

void set_title(HWND hwnd, const std::u16string& title) {
    const std::string utf8 = to_utf8(title);
    Display* d = connection->display;
    XChangeProperty(d, hwnd, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    // WM_NAME in Latin-1 where the title allows it, which every client can read.
    bool latin1 = std::all_of(title.begin(), title.end(), [](char16_t c) { return c < 256; });
    std::string legacy(title.begin(), title.end());
    if (latin1)
        XChangeProperty(d, hwnd, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(legacy.data()), static_cast<int>(legacy.size()));
    else
        XChangeProperty(d, hwnd, XA_WM_NAME, atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XFlush(d);
}

void set_style(HWND hwnd, DWORD style) { set_cardinal(hwnd, "_ORVANE_STYLE", style); }

namespace {

// Maps the window (raised), focusing it when the server reports it mapped. The decision
// follows this process's own requests, not the server's last report, which may still be on its
// way (a minimise followed at once by a restore).
void map_raised(Window* w, HWND hwnd, bool focus) {
    if (focus)
        connection->focus_on_map.insert(hwnd);
    if (w) {
        w->map_asked = true;
        w->map_serial = NextRequest(connection->display);
    }
    XMapRaised(connection->display, hwnd);
}

void unmap(Window* w, HWND hwnd) {
    connection->focus_on_map.erase(hwnd);
    if (w)
        w->map_asked = false;
    XUnmapWindow(connection->display, hwnd);
}

}  // namespace

void show(HWND hwnd, bool visible, bool activate) {
    Display* d = connection->display;
    Window* w = local(hwnd);
    if (!visible) {
        unmap(w, hwnd);
    } else if (w && w->map_asked) {
        XRaiseWindow(d, hwnd);
        if (activate)
            raise_and_focus(hwnd);
    } else {
        map_raised(w, hwnd, activate);
    }
    XFlush(d);
}

void move(HWND hwnd, const RECT& r) {
    XMoveResizeWindow(connection->display, hwnd, r.left, r.top,
                      static_cast<unsigned>(std::max<LONG>(1, r.right - r.left)),
                      static_cast<unsigned>(std::max<LONG>(1, r.bottom - r.top)));
    XFlush(connection->display);
}

void raise_and_focus(HWND hwnd) {
    Display* d = connection->display;
    Window* w = local(hwnd);
    if (w && !w->map_asked) {
        map_raised(w, hwnd, true);
    } else if (w && !w->mapped) {
        connection->focus_on_map.insert(hwnd);  // asked for and on its way
    } else {
        activate_foreign(hwnd);
    }
    XFlush(d);
}

void iconify(HWND hwnd) {
    Display* d = connection->display;
    Window* w = local(hwnd);
    if (!window_manager_running()) {
        unmap(w, hwnd);
    } else if (w && w->map_asked) {
        w->map_asked = false;
        w->iconify_pending = true;
        XIconifyWindow(d, hwnd, connection->screen);
    }
    XFlush(d);
}

void flush() {
    if (connection)
        XFlush(connection->display);
}

void sync() {
    if (connection)
        XSync(connection->display, False);
}

void pump() {
    auto l = lock();
    if (!connection)
        return;
    Display* d = connection->display;
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        on_event(ev);
    }
}

void announce_screen_change() {
    static unsigned long counter = 0;
    set_cardinal(connection->root, "_ORVANE_DEVICE_SCREEN", ++counter + process_id() * 65536ul);
    XFlush(connection->display);
}

bool grab_keyboard(HWND hwnd) {
    int r = XGrabKeyboard(connection->display, hwnd, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(connection->display);
    return r == GrabSuccess;
}

void ungrab_keyboard() {
    XUngrabKeyboard(connection->display, CurrentTime);
    XFlush(connection->display);
}

}  // namespace wm::x11

namespace wm {

namespace {

// The window manager's back-end on the X server: the calls above, each on the windows it made.
class X11Backend final : public Backend {
public:
    bool on_display() const override { return true; }

    HWND create_window(const Window& w, const std::u16string& class_name, const Window* parent, HWND owner) override {
        if (parent && !parent->native)
            return 0;  // a child of a window that X does not show is drawn by its parent
        return x11::create_window(w, class_name, parent ? parent->hwnd : 0, owner);
    }
    void destroy_window(const Window& w) override {
        if (w.native)
            x11::destroy_window(w.hwnd);
    }
    void set_title(const Window& w) override {
        if (w.native)
            x11::set_title(w.hwnd, w.text);
    }
    void set_style(const Window& w) override {
        if (w.native)
            x11::set_style(w.hwnd, w.style);
    }
    void show(const Window& w, bool activate) override {
        if (w.native)
            x11::show(w.hwnd, w.visible, activate);
    }
    void move(const Window& w) override {
        if (w.native)
            x11::move(w.hwnd, w.rect);
    }
    void raise_and_focus(const Window& w) override {
        if (w.native)
            x11::raise_and_focus(w.hwnd);
    }
    void iconify(const Window& w) override {
        if (w.native)
            x11::iconify(w.hwnd);
    }
    bool grab_keyboard(HWND hwnd) override { return hwnd && x11::grab_keyboard(hwnd); }
    void ungrab_keyboard() override { x11::ungrab_keyboard(); }

    std::vector<HWND> top_level_windows() override { return x11::top_level_windows(); }
    bool foreign_exists(HWND hwnd) override { return x11::foreign_exists(hwnd); }
    bool foreign_class(HWND hwnd, std::u16string& name) override { return x11::foreign_class(hwnd, name); }
    bool foreign_title(HWND hwnd, std::u16string& title) override { return x11::foreign_title(hwnd, title); }
    HWND foreign_owner(HWND hwnd) override { return x11::foreign_owner(hwnd); }
    bool foreign_visible(HWND hwnd) override { return x11::foreign_visible(hwnd); }
    DWORD foreign_style(HWND hwnd) override { return x11::foreign_style(hwnd); }
    DWORD foreign_thread_process(HWND hwnd, DWORD* pid) override { return x11::foreign_thread_process(hwnd, pid); }
    bool send_copydata(HWND hwnd, WPARAM wparam, const COPYDATASTRUCT& data, LRESULT& result, int timeout_ms) override {
        return x11::send_copydata(hwnd, wparam, data, result, data.cbData, timeout_ms);
    }
    bool post_foreign(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override {
        return x11::post_foreign(hwnd, message, wparam, lparam);
    }
    bool activate_foreign(HWND hwnd) override { return x11::activate_foreign(hwnd); }
    HWND foreground_window() override { return x11::foreground_window(); }
    bool announce_screen_change() override {
        auto l = lock();
        x11::announce_screen_change();
        return true;
    }

    int event_fd() override {
        auto l = lock();
        x11::flush();
        return x11::connection_fd();
    }
    void pump() override { x11::pump(); }
    bool events_queued() override {
        auto l = lock();
        return x11::events_queued();
    }
    void sync() override {
        auto l = lock();
        x11::sync();
    }
};

}  // namespace

Backend* x11_backend() {
    if (!x11::available())
        return nullptr;
    static X11Backend the_backend;
    return &the_backend;
}

}  // namespace wm
