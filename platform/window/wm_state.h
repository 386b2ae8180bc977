#pragma once
// Shared state of the window manager: classes, windows, per-thread queues and timers, all
// guarded by one lock. Window procedures are always called with the lock released.
#include "platform/kernel.h"
#include "platform/window/window.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace wm {

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    int window_extra = 0;
    int users = 0;
};

struct Window {
    HWND hwnd = 0;
    WindowClass* window_class = nullptr;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = 0;  // the parent of a child, the owner of a top-level window
    LONG_PTR id = 0;  // GWL_ID: the menu argument of a child
    LONG_PTR user_data = 0;
    std::vector<LONG_PTR> extra;
    std::u16string text;
    RECT rect{};  // top-level: screen coordinates; child: parent's client coordinates
    DWORD thread = 0;
    bool visible = false;
    bool minimized = false;
    bool destroying = false;
    bool has_update = false;
    bool erase = false;
    RECT update{};
    bool native = false;           // the back-end made a window for it (X: its handle is the X window id)
    bool mapped = false;           // as the server last reported it
    bool map_asked = false;        // this process's last request was to map it
    unsigned long map_serial = 0;  // that request's serial: unmap reports from before it are stale
    bool iconify_pending = false;  // a window manager was asked to iconify it and has not yet
};

// A message sent to a window of another thread (or arriving from another process): run on the
// window's thread inside its message retrieval, then completed.
struct SentMessage {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    std::function<LRESULT()> run;          // replaces the procedure call when set
    std::function<void(LRESULT)> on_done;  // called after running (on the window's thread)
    struct ThreadQueue* sender = nullptr;  // woken when done
    LRESULT result = 0;
    bool done = false;
};

struct KeyChar {
    DWORD time;
    WPARAM vk;
    char16_t ch;
};

struct ThreadQueue {
    DWORD thread = 0;
    int wake_fd = -1;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<KeyChar> key_chars;  // characters of recent key presses, for TranslateMessage
    bool quit = false;
    int quit_code = 0;
    DWORD last_time = 0;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    DWORD due;
    TIMERPROC proc;
    DWORD thread;
};

struct State {
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> z_order;  // this process's top-level windows, topmost first
    std::unordered_map<DWORD, std::unique_ptr<ThreadQueue>> queues;
    std::vector<Timer> timers;
    HWND capture = 0;
    HWND focus = 0;
    HWND active = 0;
    ATOM next_atom = 0xC000;
    HWND next_local = 0x40000000u;  // local handles never collide with X window ids (29 bits)
    UINT_PTR next_thread_timer = 0x7000;
};

State& state();
using Lock = std::unique_lock<std::recursive_mutex>;
inline Lock lock() { return Lock(state().mutex); }

DWORD current_thread();
DWORD process_id();

// Under the lock.
Window* find_window(HWND hwnd);
ThreadQueue& queue_of(DWORD thread);
ThreadQueue& my_queue();
WindowClass* find_class(LPCWSTR name);
HWND top_level_of(HWND hwnd);
// The window's origin in screen coordinates.
POINT screen_origin(const Window& w);

void wake(ThreadQueue& q);
// Waits for a wake-up (and, with_events, for the back-end's events) at most timeout_ms (-1: no
// limit).
void wait_for_wake(ThreadQueue& q, int timeout_ms, bool with_events);

// Procedure call with the lock released; 0 when the window is gone.
LRESULT call_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Runs every message sent to the calling thread so far.
void process_sent();
// Queues an item for the window's thread to run inside its message retrieval; nothing when
// that thread has ended.
void queue_sent(DWORD thread, std::shared_ptr<SentMessage> item);
// Adds an input message (mouse moves merge with a waiting move of the same window).
void post_input(const MSG& msg);

// The filters of GetMessageW and PeekMessageW: a message range (0, 0 = all) and a window (0 = all
// of the thread, -1 = only messages without a window).
inline bool in_range(UINT message, UINT min, UINT max) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}
inline bool window_matches(HWND hwnd, HWND filter) {
    if (filter == static_cast<HWND>(-1))
        return hwnd == 0;
    return filter == 0 || hwnd == filter;
}

// Timers of the thread that the filters let through: the next due time in ms from now (-1:
// none), so that a retrieval waiting for other messages does not spin on a due timer.
int next_timer_delay(DWORD thread, HWND filter, UINT min, UINT max);
bool take_timer(DWORD thread, HWND filter, UINT min, UINT max, bool remove, MSG* msg);
void drop_timers(HWND hwnd);

// Activation as the X server reports it (focus in and out of a top-level window).
void focus_changed(HWND hwnd, bool gained);
// Default answers to WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH.
LRESULT default_text(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// "Edit", "SIPPREF" and "Dialog": registered once, on first use of the manager, which then
// also registers itself with the graphics device as the presenter of windows' pixels.
void register_builtin_classes();
// Procedures of the built-in classes.
LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Under the lock: the windows of a thread that ended go, without messages (no procedure can
// run on a thread that is gone).
void forget_windows_of(DWORD thread);
// Marks part of a window (null: all of it) as needing WM_PAINT.
void invalidate(HWND hwnd, const RECT* rect, bool erase);

}  // namespace wm
