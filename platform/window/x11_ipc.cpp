// Other processes' windows. WM_COPYDATA travels as a property of the sender's IPC window
// (a 4-byte serial, then the bytes) announced by a ClientMessage to the receiving window; the
// receiver's thread reads it, runs the window procedure and answers with a ClientMessage. The
// sender waits a bounded time for that answer.
#include "platform/utf8.h"
#include "platform/window/x11_ipc.h"

#include "platform/window/x11_backend.h"
#include "platform/window/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace wm::x11 {

namespace {

Display* dpy() { return static_cast<Display*>(display()); }

struct Ack {
    bool accepted;
    LRESULT result;
};

std::map<std::uint32_t, Ack>& acks() {
    static std::map<std::uint32_t, Ack> m;
    return m;
}
std::uint32_t next_serial = 0;
std::uint32_t waiting_serial = 0;  // the send this process waits for (answers to others are dropped)
std::mutex& send_mutex() {
    static std::mutex m;  // one payload property per process: one send at a time
    return m;
}

// Reads a property as raw items; empty when missing or of another type/format.
bool read_property(::Window w, Atom property, Atom type, int format, long max_items, std::vector<unsigned char>& out,
                   unsigned long* items = nullptr) {
    Atom actual = 0;
    int actual_format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    trap_errors();
    int status = XGetWindowProperty(dpy(), w, property, 0, max_items, False, type, &actual, &actual_format, &count,
                                    &after, &data);
    bool ok = trapped_ok() && status == Success && actual != None && (type == AnyPropertyType || actual == type) &&
              actual_format == format;
    if (ok) {
        std::size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
        out.assign(data, data + count * unit);
        if (items)
            *items = count;
    }
    if (data)
        XFree(data);
    return ok;
}

bool read_cardinal(::Window w, const char* name, unsigned long& value) {
    std::vector<unsigned char> bytes;
    unsigned long n = 0;
    if (!read_property(w, atom(name), XA_CARDINAL, 32, 1, bytes, &n) || n < 1)
        return false;
    std::memcpy(&value, bytes.data(), sizeof value);
    return true;
}

// A ClientMessage about a window; to the root window (with a mask) when about is given.
void send_client_message(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4, long mask = NoEventMask,
                         ::Window about = 0) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = about ? about : to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(dpy(), to, False, mask, &ev);
}

bool is_listed(::Window w) {
    unsigned long hidden = 0;
    if (read_cardinal(w, "_ORVANE_HIDDEN", hidden) && hidden)
        return false;
    XClassHint hint{};
    if (XGetClassHint(dpy(), w, &hint)) {
        XFree(hint.res_name);
        XFree(hint.res_class);
        return true;
    }
    std::vector<unsigned char> name;
    return read_property(w, XA_WM_NAME, AnyPropertyType, 8, 1, name);
}

// Reads the payload of a WM_COPYDATA announcement; false when it must be refused.
bool read_payload(::Window sender, std::uint32_t serial, DWORD bytes, std::vector<unsigned char>& payload) {
    if (bytes % 2 != 0 || bytes > copydata_max_bytes)
        return false;  // UTF-16 text comes in whole code units
    std::vector<unsigned char> data;
    long items = static_cast<long>(bytes) + 4;
    if (!read_property(sender, atom("_ORVANE_COPYDATA_PAYLOAD"), atom("_ORVANE_BYTES"), 8, (items + 3) / 4 + 1, data))
        return false;
    std::uint32_t stored = 0;
    if (data.size() < 4)
        return false;
    std::memcpy(&stored, data.data(), 4);
    if (stored != serial || data.size() - 4 < bytes)
        return false;
    payload.assign(data.begin() + 4, data.begin() + 4 + bytes);
    return true;
}

}  // namespace

std::vector<HWND> top_level_windows() {
    auto l = lock();
    std::vector<HWND> out;
    std::vector<::Window> bottom_up;
    std::vector<unsigned char> data;
    unsigned long n = 0;
    if (window_manager_running() &&
        read_property(root_window(), atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, 32, 65536, data, &n)) {
        auto* ids = reinterpret_cast<const unsigned long*>(data.data());
        bottom_up.assign(ids, ids + n);
    } else {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy(), root_window(), &root, &parent, &children, &count)) {
            bottom_up.assign(children, children + count);
            if (children)
                XFree(children);
        }
    }
    for (auto it = bottom_up.rbegin(); it != bottom_up.rend(); ++it) {
        if (find_window(static_cast<HWND>(*it)) || is_listed(*it))
            out.push_back(static_cast<HWND>(*it));
    }
    wake_if_events_queued();
    return out;
}

bool foreign_exists(HWND hwnd) {
    auto l = lock();
    XWindowAttributes attrs;
    trap_errors();
    Status s = XGetWindowAttributes(dpy(), hwnd, &attrs);
    return trapped_ok() && s != 0;
}

bool foreign_class(HWND hwnd, std::u16string& name) {
    auto l = lock();
    XClassHint hint{};
    trap_errors();
    Status s = XGetClassHint(dpy(), hwnd, &hint);
    bool ok = trapped_ok() && s != 0;
    if (s) {
        name = from_utf8(hint.res_class ? hint.res_class : "");
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return ok;
}

bool foreign_title(HWND hwnd, std::u16string& title) {
    auto l = lock();
    std::vector<unsigned char> data;
    if (read_property(hwnd, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, 65536, data)) {
        title = from_utf8(std::string(data.begin(), data.end()));
        return true;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    trap_errors();
    int status = XGetWindowProperty(dpy(), hwnd, XA_WM_NAME, 0, 65536, False, AnyPropertyType, &type, &format, &count,
                                    &after, &raw);
    bool ok = trapped_ok() && status == Success && type != None && format == 8;
    if (ok) {
        title.clear();
        if (type == XA_STRING) {
            for (unsigned long i = 0; i < count; ++i)
                title.push_back(raw[i]);  // Latin-1
        } else {
            title = from_utf8(std::string(reinterpret_cast<char*>(raw), count));
        }
    }
    if (raw)
        XFree(raw);
    return ok;
}

HWND foreign_owner(HWND hwnd) {
    auto l = lock();
    ::Window owner = 0;
    trap_errors();
    Status s = XGetTransientForHint(dpy(), hwnd, &owner);
    if (!trapped_ok() || !s || owner == root_window())
        return 0;
    return static_cast<HWND>(owner);
}

bool foreign_visible(HWND hwnd) {
    auto l = lock();
    unsigned long style = 0;
    if (read_cardinal(hwnd, "_ORVANE_STYLE", style))
        return (style & WS_VISIBLE) != 0;  // one of ours, minimised or not
    XWindowAttributes attrs;
    trap_errors();
    Status s = XGetWindowAttributes(dpy(), hwnd, &attrs);
    if (!trapped_ok() || !s)
        return false;
    if (attrs.map_state == IsViewable)
        return true;
    std::vector<unsigned char> state_data;
    unsigned long n = 0;
    // A window that the window manager iconified is still a visible window.
    if (read_property(hwnd, atom("WM_STATE"), atom("WM_STATE"), 32, 2, state_data, &n) && n >= 1) {
        unsigned long st = 0;
        std::memcpy(&st, state_data.data(), sizeof st);
        return st == IconicState;
    }
    return false;
}

DWORD foreign_style(HWND hwnd) {
    auto l = lock();
    unsigned long style = 0;
    return read_cardinal(hwnd, "_ORVANE_STYLE", style) ? static_cast<DWORD>(style) : 0;
}

DWORD foreign_thread_process(HWND hwnd, DWORD* pid) {
    auto l = lock();
    unsigned long p = 0, t = 0;
    read_cardinal(hwnd, "_NET_WM_PID", p);
    if (!read_cardinal(hwnd, "_ORVANE_THREAD", t))
        t = p;
    if (pid)
        *pid = static_cast<DWORD>(p);
    return static_cast<DWORD>(t);
}

bool send_copydata(HWND hwnd, WPARAM wparam, const COPYDATASTRUCT& data, LRESULT& result, DWORD announced_bytes,
                   int timeout_ms) {
    result = 0;
    if (data.cbData > copydata_max_bytes || (data.cbData && !data.lpData))
        return false;
    std::lock_guard<std::mutex> one_at_a_time(send_mutex());
    std::uint32_t serial = 0;
    {
        auto l = lock();
        if (!available())
            return false;
        serial = ++next_serial;
        waiting_serial = serial;
        std::vector<unsigned char> bytes(4 + data.cbData);
        std::memcpy(bytes.data(), &serial, 4);
        if (data.cbData)
            std::memcpy(bytes.data() + 4, data.lpData, data.cbData);
        trap_errors();
        XChangeProperty(dpy(), ipc_window(), atom("_ORVANE_COPYDATA_PAYLOAD"), atom("_ORVANE_BYTES"), 8,
                        PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
        send_client_message(hwnd, atom("_ORVANE_COPYDATA"), static_cast<long>(serial), static_cast<long>(ipc_window()),
                            static_cast<long>(static_cast<std::uint32_t>(wparam)),
                            static_cast<long>(static_cast<std::uint32_t>(data.dwData)),
                            static_cast<long>(announced_bytes));
        if (!trapped_ok())
            return false;
    }
    DWORD start = GetTickCount();
    bool answered = false, accepted = false;
    for (;;) {
        pump();
        process_sent();
        {
            auto l = lock();
            auto it = acks().find(serial);
            if (it != acks().end()) {
                answered = true;
                accepted = it->second.accepted;
                result = it->second.result;
                acks().erase(it);
            }
        }
        int left = timeout_ms - static_cast<int>(GetTickCount() - start);
        if (answered || left <= 0)
            break;
        pollfd fd{connection_fd(), POLLIN, 0};
        ::poll(&fd, 1, std::min(left, 50));
    }
    auto l = lock();
    waiting_serial = 0;
    acks().clear();
    XDeleteProperty(dpy(), ipc_window(), atom("_ORVANE_COPYDATA_PAYLOAD"));
    XFlush(dpy());
    if (!answered)
        std::fprintf(stderr, "WM_COPYDATA to window %u: no answer within %d ms\n", hwnd, timeout_ms);
    return answered && accepted;
}

bool post_foreign(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto l = lock();
    if (!available() || (message != WM_CLOSE && message < WM_USER))
        return false;
    trap_errors();
    if (message == WM_CLOSE) {
        send_client_message(hwnd, atom("WM_PROTOCOLS"), static_cast<long>(atom("WM_DELETE_WINDOW")), CurrentTime, 0, 0,
                            0);
    } else {
        send_client_message(hwnd, atom("_ORVANE_POST"), static_cast<long>(message),
                            static_cast<long>(static_cast<std::uint32_t>(wparam)),
                            static_cast<long>(static_cast<std::int32_t>(lparam)), 0, 0);
    }
    return trapped_ok();
}

bool activate_foreign(HWND hwnd) {
    auto l = lock();
    if (!available())
        return false;
    Display* d = dpy();
    if (window_manager_running()) {
        trap_errors();
        send_client_message(root_window(), atom("_NET_ACTIVE_WINDOW"), 2, CurrentTime, 0, 0, 0,
                            SubstructureRedirectMask | SubstructureNotifyMask, hwnd);
        return trapped_ok();
    }
    XWindowAttributes attrs;
    trap_errors();
    Status s = XGetWindowAttributes(d, hwnd, &attrs);
    if (!trapped_ok() || !s)
        return false;
    trap_errors();
    XRaiseWindow(d, hwnd);
    if (attrs.map_state == IsViewable)
        XSetInputFocus(d, hwnd, RevertToPointerRoot, CurrentTime);
    return trapped_ok();
}

HWND foreground_window() {
    auto l = lock();
    if (!available())
        return 0;
    std::vector<unsigned char> data;
    unsigned long n = 0;
    if (window_manager_running() &&
        read_property(root_window(), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, 1, data, &n) && n == 1) {
        ::Window active = 0;
        std::memcpy(&active, data.data(), sizeof active);
        if (active)
            return static_cast<HWND>(active);
    }
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy(), &focus, &revert);
    // The focus may sit on a subwindow: the top-level window is the first one up that carries a
    // class, or else the child of the root.
    while (focus != None && focus != PointerRoot && focus != root_window()) {
        Window* own = find_window(static_cast<HWND>(focus));
        if (own && !(own->style & WS_CHILD))
            return static_cast<HWND>(focus);
        XClassHint hint{};
        trap_errors();
        Status has_class = XGetClassHint(dpy(), focus, &hint);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Status queried = XQueryTree(dpy(), focus, &root, &parent, &children, &count);
        bool ok = trapped_ok();
        if (has_class) {
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (children)
            XFree(children);
        if (!ok || !queried)
            return 0;
        if (has_class || parent == root_window())
            return static_cast<HWND>(focus);
        focus = parent;
    }
    return 0;
}

bool handle_client_message(void* event) {
    auto& e = *static_cast<XClientMessageEvent*>(event);
    if (e.message_type == atom("_ORVANE_COPYDATA_ACK")) {
        auto serial = static_cast<std::uint32_t>(e.data.l[0]);
        if (serial == waiting_serial)
            acks()[serial] = Ack{e.data.l[1] != 0, static_cast<LRESULT>(e.data.l[2])};
        return true;
    }
    if (e.message_type != atom("_ORVANE_COPYDATA"))
        return false;
    auto serial = static_cast<std::uint32_t>(e.data.l[0]);
    auto sender = static_cast<::Window>(e.data.l[1]);
    auto wparam = static_cast<WPARAM>(static_cast<std::uint32_t>(e.data.l[2]));
    auto dw_data = static_cast<ULONG_PTR>(static_cast<std::uint32_t>(e.data.l[3]));
    auto bytes = static_cast<DWORD>(static_cast<std::uint32_t>(e.data.l[4]));
    HWND hwnd = static_cast<HWND>(e.window);
    Window* w = find_window(hwnd);
    if (!w) {
        send_client_message(sender, atom("_ORVANE_COPYDATA_ACK"), static_cast<long>(serial), 0, 0, 0, 0);
        return true;
    }
    auto item = std::make_shared<SentMessage>();
    item->hwnd = hwnd;
    item->run = [=] {
        std::vector<unsigned char> payload;
        bool ok = false;
        {
            auto l = lock();
            ok = read_payload(sender, serial, bytes, payload);
        }
        LRESULT result = 0;
        if (ok) {
            COPYDATASTRUCT cds{dw_data, bytes, payload.empty() ? nullptr : payload.data()};
            result = call_proc(hwnd, WM_COPYDATA, wparam, reinterpret_cast<LPARAM>(&cds));
        } else {
            std::fprintf(stderr, "WM_COPYDATA from window %lu refused: missing, odd or short payload of %u bytes\n",
                         sender, bytes);
        }
        auto l = lock();
        trap_errors();
        send_client_message(sender, atom("_ORVANE_COPYDATA_ACK"), static_cast<long>(serial), ok ? 1 : 0,
                            static_cast<long>(result), 0, 0);
        trapped_ok();
        return result;
    };
    queue_sent(w->thread, item);
    return true;
}

}  // namespace wm::x11
