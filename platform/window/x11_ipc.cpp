// Other processes' windows. WM_COPYDATA travels as a property of the sender's IPC window,
// announced by a ClientMessage to the receiving window; the receiver's thread reads it, runs the
// window procedure and answers with a ClientMessage. The sender waits a bounded time for that
// answer.
//
// Every send has an identity of its own (process id, counter, random number) that the
// announcement, the property and the answer all carry: X reuses client slots and window ids, so
// an announcement left behind by a process that gave up can reach a window after another
// process has taken over the same IPC window id; its identity then no longer matches the
// property and the receiver refuses it. Each send that is under way has its own property, so
// that a window procedure may send again while a send waits for its answer.
#include "platform/window/x11_ipc.h"

#include "platform/utf8.h"
#include "platform/window/x11_backend.h"
#include "platform/window/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <poll.h>
#include <algorithm>
#include <array>
#include <compare>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>

namespace wm::x11 {

namespace {

Display* dpy() { return static_cast<Display*>(display()); }

// Who sent a WM_COPYDATA: unique across processes and starts.
struct SendId {
    std::uint32_t process = 0;
    std::uint32_t counter = 0;
    std::uint32_t nonce = 0;
    auto operator<=>(const SendId&) const = default;
};

// What the payload property holds in front of the bytes, in the host's byte order (sender and
// receiver share the display's machine).
struct PayloadHeader {
    SendId id;
    std::uint32_t wparam = 0;
    std::uint32_t data_kind = 0;  // dwData
    std::uint32_t bytes = 0;
};

struct Ack {
    bool accepted;
    LRESULT result;
};

// Sends this process waits for, and the answers that arrived for them; under the manager's lock.
std::set<SendId>& waiting() {
    static std::set<SendId> s;
    return s;
}
std::map<SendId, Ack>& acks() {
    static std::map<SendId, Ack> m;
    return m;
}

// Payload properties: one per send under way, so that sends can nest (a window procedure that
// runs while a send waits may send again). Under the manager's lock.
constexpr int PAYLOAD_SLOTS = 16;
std::array<bool, PAYLOAD_SLOTS>& slot_busy() {
    static std::array<bool, PAYLOAD_SLOTS> busy{};
    return busy;
}
Atom slot_atom(int slot) { return atom(("_ORVANE_COPYDATA_" + std::to_string(slot)).c_str()); }
int take_slot() {
    auto& busy = slot_busy();
    for (int i = 0; i < PAYLOAD_SLOTS; ++i) {
        if (!busy[i]) {
            busy[i] = true;
            return i;
        }
    }
    return -1;
}
bool is_slot_atom(Atom a) {
    for (int i = 0; i < PAYLOAD_SLOTS; ++i) {
        if (slot_atom(i) == a)
            return true;
    }
    return false;
}

SendId next_send_id() {
    static std::uint32_t counter = 0;
    static std::mt19937 random{std::random_device{}()};
    return SendId{process_id(), ++counter, static_cast<std::uint32_t>(random())};
}

SendId id_from(const long* l) {
    return SendId{static_cast<std::uint32_t>(l[0]), static_cast<std::uint32_t>(l[1]), static_cast<std::uint32_t>(l[2])};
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
    bool ok = trapped_reply_ok() && status == Success && actual != None &&
              (type == AnyPropertyType || actual == type) && actual_format == format;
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

// Reads the payload of a WM_COPYDATA announcement together with its header; false when it must
// be refused: missing, not the announced send's, odd, over the limit or not as long as it says.
bool read_payload(::Window sender, Atom property, const SendId& id, PayloadHeader& header,
                  std::vector<unsigned char>& payload) {
    if (!is_slot_atom(property))
        return false;
    std::vector<unsigned char> data;
    const long max_items = static_cast<long>((sizeof header + COPYDATA_MAX_BYTES + 3) / 4 + 1);
    if (!read_property(sender, property, atom("_ORVANE_BYTES"), 8, max_items, data) || data.size() < sizeof header)
        return false;
    std::memcpy(&header, data.data(), sizeof header);
    if (header.id != id || header.bytes % 2 != 0 || header.bytes > COPYDATA_MAX_BYTES ||
        data.size() - sizeof header != header.bytes)
        return false;  // UTF-16 text comes in whole code units
    payload.assign(data.begin() + sizeof header, data.end());
    return true;
}

// Puts the payload of a send into its property and announces it to the window.
bool announce(HWND hwnd, Atom property, const PayloadHeader& header, const COPYDATASTRUCT& data) {
    std::vector<unsigned char> bytes(sizeof header + data.cbData);
    std::memcpy(bytes.data(), &header, sizeof header);
    if (data.cbData)
        std::memcpy(bytes.data() + sizeof header, data.lpData, data.cbData);
    trap_errors();
    XChangeProperty(dpy(), ipc_window(), property, atom("_ORVANE_BYTES"), 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
    send_client_message(hwnd, atom("_ORVANE_COPYDATA"), static_cast<long>(header.id.process),
                        static_cast<long>(header.id.counter), static_cast<long>(header.id.nonce),
                        static_cast<long>(ipc_window()), static_cast<long>(property));
    return trapped_ok();
}

void answer(::Window sender, const SendId& id, bool accepted, LRESULT result) {
    trap_errors();
    send_client_message(sender, atom("_ORVANE_COPYDATA_ACK"), static_cast<long>(id.process),
                        static_cast<long>(id.counter), static_cast<long>(id.nonce), accepted ? 1 : 0,
                        static_cast<long>(result));
    XFlush(dpy());
    trapped_ok();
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
    return trapped_reply_ok() && s != 0;
}

bool foreign_class(HWND hwnd, std::u16string& name) {
    auto l = lock();
    XClassHint hint{};
    trap_errors();
    Status s = XGetClassHint(dpy(), hwnd, &hint);
    bool ok = trapped_reply_ok() && s != 0;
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
    bool ok = trapped_reply_ok() && status == Success && type != None && format == 8;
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
    if (!trapped_reply_ok() || !s || owner == root_window())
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
    if (!trapped_reply_ok() || !s)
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

namespace {

// The process of the client that made the window, from the X-Resource extension (1.2 and later):
// plain X programs set no _NET_WM_PID. Called with the connection locked.
bool client_process(::Window w, unsigned long& pid) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XResQueryExtension(dpy(), &event_base, &error_base) || !XResQueryVersion(dpy(), &major, &minor) ||
        (major == 1 && minor < 2) || major < 1)
        return false;
    XResClientIdSpec asked{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    trap_errors();
    const Status status = XResQueryClientIds(dpy(), 1, &asked, &count, &values);
    bool found = false;
    if (trapped_ok() && status == Success)
        for (long i = 0; i < count && !found; ++i)
            if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID && XResGetClientPid(&values[i]) > 0) {
                pid = static_cast<unsigned long>(XResGetClientPid(&values[i]));
                found = true;
            }
    XResClientIdsDestroy(count, values);
    return found;
}

}  // namespace

DWORD foreign_thread_process(HWND hwnd, DWORD* pid) {
    auto l = lock();
    unsigned long p = 0, t = 0;
    if (!read_cardinal(hwnd, "_NET_WM_PID", p))
        client_process(hwnd, p);
    if (!read_cardinal(hwnd, "_ORVANE_THREAD", t))
        t = p;
    if (pid)
        *pid = static_cast<DWORD>(p);
    return static_cast<DWORD>(t);
}

namespace {

struct Answer {
    enum Kind { ACCEPTED, REFUSED, GONE, NONE } kind;
    LRESULT result;
};

// Waits for the answer to a send, handling what this thread is sent meanwhile. A receiver that
// ended answers no more: after one more pass for an answer that came before it went, the wait
// ends without the time running out.
Answer wait_for_answer(HWND hwnd, const SendId& id, int timeout_ms) {
    const DWORD start = GetTickCount();
    DWORD last_check = start;
    bool gone = false;
    for (;;) {
        pump();
        process_sent();
        {
            auto l = lock();
            auto it = acks().find(id);
            if (it != acks().end())
                return Answer{it->second.accepted ? Answer::ACCEPTED : Answer::REFUSED, it->second.result};
        }
        if (gone)
            return Answer{Answer::GONE, 0};
        const DWORD now = GetTickCount();
        if (now - last_check >= 200) {
            last_check = now;
            gone = !foreign_exists(hwnd);
            if (gone)
                continue;
        }
        const int left = timeout_ms - static_cast<int>(now - start);
        if (left <= 0)
            return Answer{Answer::NONE, 0};
        {
            auto l = lock();
            if (events_queued())
                continue;  // read by a round trip: the descriptor would not show them
        }
        pollfd fd{connection_fd(), POLLIN, 0};
        ::poll(&fd, 1, std::min(left, 50));
    }
}

}  // namespace

bool send_copydata(HWND hwnd, WPARAM wparam, const COPYDATASTRUCT& data, LRESULT& result, DWORD announced_bytes,
                   int timeout_ms) {
    result = 0;
    if (data.cbData > COPYDATA_MAX_BYTES) {
        std::fprintf(stderr, "WM_COPYDATA to window %u refused: %u bytes are over the limit of %u\n", hwnd, data.cbData,
                     COPYDATA_MAX_BYTES);
        return false;
    }
    if (data.cbData && !data.lpData)
        return false;
    PayloadHeader header;
    int slot = -1;
    {
        auto l = lock();
        if (!available())
            return false;
        slot = take_slot();
        if (slot < 0) {
            std::fprintf(stderr, "WM_COPYDATA to window %u refused: %d sends under way\n", hwnd, PAYLOAD_SLOTS);
            return false;
        }
        header = PayloadHeader{next_send_id(), static_cast<std::uint32_t>(wparam),
                               static_cast<std::uint32_t>(data.dwData), announced_bytes};
        waiting().insert(header.id);
        if (!announce(hwnd, slot_atom(slot), header, data)) {
            waiting().erase(header.id);
            XDeleteProperty(dpy(), ipc_window(), slot_atom(slot));
            slot_busy()[slot] = false;
            return false;
        }
    }
    const Answer answer = wait_for_answer(hwnd, header.id, timeout_ms);
    auto l = lock();
    waiting().erase(header.id);
    acks().erase(header.id);
    XDeleteProperty(dpy(), ipc_window(), slot_atom(slot));
    XFlush(dpy());
    slot_busy()[slot] = false;
    if (answer.kind == Answer::GONE)
        std::fprintf(stderr, "WM_COPYDATA to window %u: the window is gone\n", hwnd);
    else if (answer.kind == Answer::NONE)
        std::fprintf(stderr, "WM_COPYDATA to window %u: no answer within %d ms\n", hwnd, timeout_ms);
    result = answer.result;
    return answer.kind == Answer::ACCEPTED;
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
    if (!trapped_reply_ok() || !s)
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
        bool ok = trapped_reply_ok();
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
    if (e.format != 32)
        return e.message_type == atom("_ORVANE_COPYDATA_ACK") || e.message_type == atom("_ORVANE_COPYDATA");
    if (e.message_type == atom("_ORVANE_COPYDATA_ACK")) {
        const SendId id = id_from(e.data.l);
        if (waiting().count(id))
            acks()[id] = Ack{e.data.l[3] != 0, static_cast<LRESULT>(e.data.l[4])};
        return true;
    }
    if (e.message_type != atom("_ORVANE_COPYDATA"))
        return false;
    const SendId id = id_from(e.data.l);
    auto sender = static_cast<::Window>(e.data.l[3]);
    auto property = static_cast<Atom>(e.data.l[4]);
    HWND hwnd = static_cast<HWND>(e.window);
    Window* w = find_window(hwnd);
    if (!w) {
        answer(sender, id, false, 0);
        return true;
    }
    auto item = std::make_shared<SentMessage>();
    item->hwnd = hwnd;
    item->run = [=] {
        PayloadHeader header;
        std::vector<unsigned char> payload;
        bool ok = false;
        {
            auto l = lock();
            ok = read_payload(sender, property, id, header, payload);
        }
        LRESULT result = 0;
        if (ok) {
            COPYDATASTRUCT cds{header.data_kind, header.bytes, payload.empty() ? nullptr : payload.data()};
            result = call_proc(hwnd, WM_COPYDATA, header.wparam, reinterpret_cast<LPARAM>(&cds));
        } else {
            std::fprintf(stderr,
                         "WM_COPYDATA from window %lu refused: payload missing, of another send, odd, too long "
                         "or short\n",
                         sender);
        }
        auto l = lock();
        answer(sender, id, ok, result);
        return result;
    };
    queue_sent(w->thread, item);
    return true;
}

}  // namespace wm::x11
