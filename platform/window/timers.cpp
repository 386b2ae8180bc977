// Window and thread timers. A due timer yields one WM_TIMER when nothing else waits in its
// thread's queue; taking it schedules the next one a full period later, so late timers merge.
#include "platform/window/wm_state.h"

#include <algorithm>
#include <climits>

namespace wm {

namespace {

// Win32 raises shorter periods to 10 ms.
constexpr UINT MINIMUM_ELAPSE = 10;

// The unsigned difference read as signed keeps the order right across the tick counter's wrap: due
// 5 and now 0xFFFFFFFB give 10. This holds while the two lie less than 2^31 ms apart.
int until(DWORD due, DWORD now) { return static_cast<int>(static_cast<std::int32_t>(due - now)); }

// Whether a retrieval of the thread with these filters can take the timer's WM_TIMER.
bool passes(const Timer& t, DWORD thread, HWND filter, UINT min, UINT max) {
    return t.thread == thread && in_range(WM_TIMER, min, max) && window_matches(t.hwnd, filter);
}

}  // namespace

int next_timer_delay(DWORD thread, HWND filter, UINT min, UINT max) {
    DWORD now = GetTickCount();
    int best = -1;
    for (const Timer& t : state().timers) {
        if (!passes(t, thread, filter, min, max))
            continue;
        // An overdue timer counts as 0 ms, which keeps -1 free to mean that no timer passes the
        // filters.
        int d = std::max(0, until(t.due, now));
        if (best < 0 || d < best)
            best = d;
    }
    return best;
}

bool take_timer(DWORD thread, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
    DWORD now = GetTickCount();
    Timer* best = nullptr;
    for (Timer& t : state().timers) {
        if (!passes(t, thread, filter, min, max) || until(t.due, now) > 0)
            continue;
        // The timer overdue the longest goes first; on a tie the one earlier in the list stays.
        if (!best || until(t.due, best->due) < 0)
            best = &t;
    }
    if (!best)
        return false;
    *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now, {0, 0}};
    // The period restarts from now: a 100 ms timer due at 1000 but taken at 1350 is next due at
    // 1450. Without remove it stays due and can be taken again.
    if (remove)
        best->due = now + best->elapse;
    return true;
}

void drop_timers(HWND hwnd) {
    auto& timers = state().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

}  // namespace wm

using namespace wm;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
    auto l = lock();
    DWORD thread = current_thread();
    // A window's timer belongs to the thread of the window, which may not be the caller's.
    if (window) {
        Window* w = find_window(window);
        if (!w)
            return 0;
        thread = w->thread;
    }
    UINT elapse = std::max(elapse_ms, MINIMUM_ELAPSE);
    auto& timers = state().timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
        return t.hwnd == window && t.id == id && (window || t.thread == thread);
    });
    // A thread timer keeps the caller's id only when it replaces an existing one; otherwise a
    // fresh id is handed out.
    if (!window && it == timers.end())
        id = state().next_thread_timer++;
    Timer t{window, id, elapse, GetTickCount() + elapse, proc, thread};
    if (it != timers.end())
        *it = t;
    else
        timers.push_back(t);
    // A thread already waiting must work out its timeout again, since the new timer may be due
    // sooner.
    wake(queue_of(thread));
    // Zero is the failure result, so a window timer with id 0 reports 1.
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto l = lock();
    auto& timers = state().timers;
    DWORD thread = current_thread();
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
        return t.hwnd == window && t.id == id && (window || t.thread == thread);
    });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    return TRUE;
}
