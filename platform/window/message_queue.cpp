// Per-thread message queues: sent messages first, then posted, input, WM_QUIT, WM_PAINT and
// WM_TIMER. Each queue has an eventfd, so that a thread waiting for messages (and for X events)
// wakes when another thread posts to it.
#include "platform/window/backend.h"
#include "platform/window/wm_state.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace wm {

namespace {
// Removes the thread's queue when the thread ends.
struct QueueOwner {
    DWORD thread = 0;
    ~QueueOwner() {
        // The id is still 0 on a thread that never called my_queue(), and then there is nothing to
        // clean up.
        if (!thread)
            return;
        auto l = lock();
        // The main thread ends with the process, whose X windows the server removes itself (and
        // whose display may be gone by then).
        if (thread != process_id())
            forget_windows_of(thread);
        // Once the entry is gone, queue_sent() and PostThreadMessageW() find no queue for the
        // thread and give up, and a send_message() still waiting for it learns that the thread has
        // ended.
        auto& queues = state().queues;
        auto it = queues.find(thread);
        if (it == queues.end())
            return;
        if (it->second->wake_fd >= 0)
            ::close(it->second->wake_fd);
        queues.erase(it);
    }
};
thread_local QueueOwner queue_owner;
}  // namespace

// Finds or creates the queue, with the lock held by the caller. The map holds each queue by
// pointer, so the reference stays good while queues of other threads come and go, until QueueOwner
// erases this one.
ThreadQueue& queue_of(DWORD thread) {
    auto& queues = state().queues;
    auto it = queues.find(thread);
    if (it != queues.end())
        return *it->second;
    auto q = std::make_unique<ThreadQueue>();
    q->thread = thread;
    // Non-blocking, so that reading a counter that is already zero returns at once instead of
    // hanging the thread.
    q->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ThreadQueue& ref = *q;
    queues[thread] = std::move(q);
    return ref;
}

// Noting the thread in queue_owner is what gets the queue removed at the thread's end. queue_of()
// does not do this, so a thread must reach its own queue through here. Call it with the lock held.
ThreadQueue& my_queue() {
    DWORD me = current_thread();
    if (!queue_owner.thread)
        queue_owner.thread = me;
    return queue_of(me);
}

// Adds 1 to the eventfd's counter. Three wakes before a read leave 3, and one read clears them
// all, so a wake means "look again" and not "one message". A wake that comes before the other
// thread polls is not lost, because the counter stays above zero until it is read.
void wake(ThreadQueue& q) {
    std::uint64_t one = 1;
    if (q.wake_fd >= 0) {
        ssize_t r = ::write(q.wake_fd, &one, sizeof one);
        (void)r;
    }
}

// The X server may hold back an event for a client that waits and sends it nothing: under load,
// Xvfb delivered another client's WM_COPYDATA announcement only seconds later, along with the
// next request it got. A wait for events therefore makes a request at least this often.
constexpr int EVENT_WAIT_MS = 500;

// Returns after a wake, an X event or the timeout without saying which, so callers loop and check
// their condition again. Call it without the lock: a thread that wants to post needs the lock
// before it can wake this one.
void wait_for_wake(ThreadQueue& q, int timeout_ms, bool with_events) {
    pollfd fds[2] = {{q.wake_fd, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t n = 1;
    if (with_events) {
        fds[1].fd = backend().event_fd();
        n = fds[1].fd >= 0 ? 2 : 1;
    }
    // With events, a timeout of -1 or 2000 becomes a 500 ms poll followed by a sync, and the
    // caller's loop then waits again. A timeout of 120 is kept as it is and makes no request.
    const bool bounded = n == 2 && (timeout_ms < 0 || timeout_ms > EVENT_WAIT_MS);
    int r = ::poll(fds, n, bounded ? EVENT_WAIT_MS : timeout_ms);
    if (r == 0 && bounded)
        backend().sync();
    // Reading resets the counter; left above zero, it would make each later poll return at once
    // and the callers' loops spin. X events are not read here but left for the backend.
    if (r > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t value = 0;
        ssize_t got = ::read(q.wake_fd, &value, sizeof value);
        (void)got;
    }
}

// An item for a thread without a queue is dropped without a word; send_message() notices the
// missing queue by itself. The shared pointer keeps the item alive for the receiver when the
// sender stops waiting at its timeout.
void queue_sent(DWORD thread, std::shared_ptr<SentMessage> item) {
    auto l = lock();
    auto it = state().queues.find(thread);
    if (it == state().queues.end())
        return;
    it->second->sent.push_back(std::move(item));
    wake(*it->second);
}

// Runs the messages sent to this thread until none is left. Each is taken off the list under the
// lock but run without it, so that the procedure may itself send or fetch messages. As it is off
// the list by then, a nested process_sent() does not run it a second time.
void process_sent() {
    for (;;) {
        std::shared_ptr<SentMessage> item;
        {
            auto l = lock();
            ThreadQueue& q = my_queue();
            if (q.sent.empty())
                return;
            item = q.sent.front();
            q.sent.pop_front();
        }
        LRESULT result = item->run ? item->run() : call_proc(item->hwnd, item->message, item->wparam, item->lparam);
        if (item->on_done)
            item->on_done(result);
        // The result and the done flag change under the lock that send_message() holds when it
        // reads them, so a sender that sees done also sees the result. The wake comes last, when
        // there is an answer to find.
        auto l = lock();
        item->result = result;
        item->done = true;
        if (item->sender)
            wake(*item->sender);
    }
}

void post_input(const MSG& msg) {
    auto l = lock();
    Window* w = find_window(msg.hwnd);
    if (!w)
        return;
    ThreadQueue& q = queue_of(w->thread);
    // A move replaces a move for the same window that is last in the queue, so a slow thread sees
    // the latest position and not a backlog. Move, button down, move stays three messages, because
    // the button lies between the two moves and their order matters.
    if (msg.message == WM_MOUSEMOVE && !q.input.empty() && q.input.back().message == WM_MOUSEMOVE &&
        q.input.back().hwnd == msg.hwnd) {
        q.input.back() = msg;
    } else {
        q.input.push_back(msg);
    }
    wake(q);
}

// Marks an area as needing paint; the caller holds the lock. No message is queued: take_paint()
// makes the WM_PAINT later from has_update.
void invalidate(HWND hwnd, const RECT* rect, bool erase) {
    Window* w = find_window(hwnd);
    if (!w)
        return;
    RECT all{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    RECT r = rect ? *rect : all;
    // Clips to the window's own coordinates. In a window of 100 by 80, (-5, 10, 200, 90) becomes
    // (0, 10, 100, 80). A given rectangle that lies wholly outside is ignored.
    r.left = std::max(r.left, all.left);
    r.top = std::max(r.top, all.top);
    r.right = std::min(r.right, all.right);
    r.bottom = std::min(r.bottom, all.bottom);
    if (r.left >= r.right || r.top >= r.bottom) {
        if (rect)
            return;
        r = all;  // a window of no size still gets its WM_PAINT
    }
    // The update area is one bounding rectangle, not a region: (0, 0, 10, 10) joined with (50, 50,
    // 60, 60) gives (0, 0, 60, 60).
    if (w->has_update) {
        w->update.left = std::min(w->update.left, r.left);
        w->update.top = std::min(w->update.top, r.top);
        w->update.right = std::max(w->update.right, r.right);
        w->update.bottom = std::max(w->update.bottom, r.bottom);
    } else {
        w->update = r;
        w->has_update = true;
    }
    // One request to erase holds for the whole joined area until BeginPaint() or ValidateRect()
    // clears it.
    w->erase = w->erase || erase;
    wake(queue_of(w->thread));
}

namespace {

// Takes the first match from the front and leaves the messages it skips in their places, so a
// filtered call may fetch a later message before an earlier one.
bool take_from(std::deque<MSG>& list, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
    auto it = std::find_if(list.begin(), list.end(), [&](const MSG& m) {
        return window_matches(m.hwnd, filter) && in_range(m.message, min, max);
    });
    if (it == list.end())
        return false;
    *msg = *it;
    if (remove)
        list.erase(it);
    return true;
}

// WM_PAINT is made on the spot from has_update, so taking it uses nothing up. It comes back on
// each call until BeginPaint() or ValidateRect() clears the flag.
bool take_paint(DWORD thread, HWND filter, UINT min, UINT max, MSG* msg) {
    if (!in_range(WM_PAINT, min, max))
        return false;
    for (auto& [h, w] : state().windows) {
        if (w->thread != thread || !w->has_update || w->destroying || !window_matches(h, filter))
            continue;
        *msg = MSG{h, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
        return true;
    }
    return false;
}

// Under the lock: the first message of the queue that the filters let through.
bool take(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
    if (take_from(q.posted, filter, min, max, remove, msg))
        return true;
    if (take_from(q.input, filter, min, max, remove, msg))
        return true;
    // Quitting waits until no posted or input message passes the filters, but comes before
    // painting and timers. The filters themselves do not hold WM_QUIT back. A message posted after
    // PostQuitMessage() but before this point is therefore still delivered first.
    if (q.quit) {
        *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount(), {0, 0}};
        if (remove)
            q.quit = false;
        return true;
    }
    if (take_paint(q.thread, filter, min, max, msg))
        return true;
    return take_timer(q.thread, filter, min, max, remove, msg);
}

// 1: a message was taken; 0: none waits; -1: the window filter names no window (any more).
int get_message(MSG* msg, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    // Each pass pumps the backend and answers sent messages before it looks for one to return. So
    // even a PeekMessageW() that finds nothing runs what other threads have sent to this one.
    for (;;) {
        backend().pump();
        process_sent();
        int delay = -1;
        ThreadQueue* q = nullptr;
        {
            auto l = lock();
            q = &my_queue();
            if (take(*q, filter, min, max, remove, msg)) {
                // A peek that leaves the message in place does not change what GetMessageTime()
                // reports.
                if (remove)
                    q->last_time = msg->time;
                return 1;
            }
            // Checked after take(), so that messages still queued for a window that is gone come
            // out first. Without this check a wait on such a window might never end. The filter -1
            // is a special value, not a handle, and is not looked up.
            if (filter && filter != static_cast<HWND>(-1) && !find_window(filter))
                return -1;
            if (!wait)
                return 0;
            delay = next_timer_delay(q->thread, filter, min, max);
        }
        // What this thread just ran may have made a round trip that read events: they would not
        // wake the wait below.
        if (backend().events_queued())
            continue;
        wait_for_wake(*q, delay, true);
    }
}

// This process's top-level windows at this moment, for a broadcast (which runs unlocked, as
// the procedures may create or destroy windows).
std::vector<HWND> top_level_windows_now() {
    auto l = lock();
    return state().z_order;
}

MSG make_msg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return MSG{hwnd, message, wparam, lparam, GetTickCount(), {0, 0}};
}

}  // namespace

}  // namespace wm

using namespace wm;

// Has three answers: -1 for a filter window that does not exist, FALSE for WM_QUIT and TRUE
// otherwise. As -1 is not zero, a message loop should test for more than 0. With a null msg the
// message is still removed, and lost.
BOOL GetMessageW(MSG* msg, HWND window, UINT filter_min, UINT filter_max) {
    MSG local{};
    MSG* out = msg ? msg : &local;
    if (get_message(out, window, filter_min, filter_max, true, true) < 0)
        return -1;
    return out->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
    MSG local{};
    return get_message(msg ? msg : &local, window, filter_min, filter_max, (remove & PM_REMOVE) != 0, false) > 0
               ? TRUE
               : FALSE;
}

DWORD GetMessageTime() {
    auto l = lock();
    return my_queue().last_time;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window == HWND_BROADCAST) {
        for (HWND h : top_level_windows_now())
            PostMessageW(h, message, wparam, lparam);
        return TRUE;
    }
    {
        auto l = lock();
        // Without a window the message goes to the calling thread's own queue.
        if (window == 0) {
            ThreadQueue& q = my_queue();
            q.posted.push_back(make_msg(0, message, wparam, lparam));
            wake(q);
            return TRUE;
        }
        if (Window* w = find_window(window)) {
            ThreadQueue& q = queue_of(w->thread);
            q.posted.push_back(make_msg(window, message, wparam, lparam));
            wake(q);
            return TRUE;
        }
    }
    // Reached when the handle is not a window of this process. The lock has been released by then.
    return backend().post_foreign(window, message, wparam, lparam) ? TRUE : FALSE;
}

// Sets a flag instead of queuing a message, so two calls before it is taken give one WM_QUIT, with
// the second exit code.
void PostQuitMessage(int exit_code) {
    auto l = lock();
    ThreadQueue& q = my_queue();
    q.quit = true;
    q.quit_code = exit_code;
    wake(q);
}

namespace {

// Sends a message and waits for its answer, at most timeout_ms (-1: no limit). False when the
// window is gone, refused the message or did not answer in time.
bool send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, int timeout_ms, LRESULT& result) {
    result = 0;
    if (window == HWND_BROADCAST) {
        for (HWND h : top_level_windows_now())
            SendMessageW(h, message, wparam, lparam);
        return true;
    }
    DWORD owner = 0;
    {
        auto l = lock();
        Window* w = find_window(window);
        if (w)
            owner = w->thread;
    }
    // A window outside this process can be sent two things: WM_COPYDATA with its data, which waits
    // for an answer, and WM_CLOSE, which is merely posted and leaves result at 0. Other messages
    // count as refused.
    if (!owner) {
        if (message == WM_COPYDATA && lparam) {
            const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            return backend().send_copydata(
                window, wparam, data, result,
                timeout_ms < 0 ? COPYDATA_TIMEOUT_MS : std::min(timeout_ms, COPYDATA_TIMEOUT_MS));
        }
        return message == WM_CLOSE && backend().post_foreign(window, message, wparam, lparam);
    }
    // A window of this thread is called directly. The timeout has no effect here, as the call
    // returns when the procedure does.
    if (owner == current_thread()) {
        result = call_proc(window, message, wparam, lparam);
        return true;
    }
    auto item = std::make_shared<SentMessage>();
    item->hwnd = window;
    item->message = message;
    item->wparam = wparam;
    item->lparam = lparam;
    ThreadQueue* me = nullptr;
    {
        auto l = lock();
        // The sender must be set before queue_sent() hands the item over, because the receiving
        // thread reads it to know whom to wake.
        me = &my_queue();
        item->sender = me;
    }
    queue_sent(owner, item);
    const DWORD start = GetTickCount();
    // Messages sent to this thread meanwhile are handled, so that two threads sending to each
    // other do not wait for ever.
    for (;;) {
        process_sent();
        {
            auto l = lock();
            // Checked before the queue's existence, so that an answer given just before the thread
            // ended still counts.
            if (item->done) {
                result = item->result;
                return true;
            }
            auto& queues = state().queues;
            if (queues.find(owner) == queues.end())
                return false;  // the window's thread ended
        }
        // The end of the owner's thread wakes nobody, so the wait is cut into pieces of at most
        // 100 ms to notice it. A timeout of 250 gives waits of about 100, 100 and 50. The unsigned
        // subtraction of ticks stays right when the tick count wraps.
        int wait = 100;
        if (timeout_ms >= 0) {
            const int left = timeout_ms - static_cast<int>(GetTickCount() - start);
            if (left <= 0)
                return false;
            wait = std::min(wait, left);
        }
        wait_for_wake(*me, wait, false);
    }
}

}  // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    send_message(window, message, wparam, lparam, -1, result);
    return result;
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT, UINT timeout_ms,
                            DWORD_PTR* result) {
    LRESULT answer = 0;
    // Capped so that a huge timeout does not turn negative, which send_message() would read as no
    // limit: 0xFFFFFFFF becomes 0x7FFFFFFF ms, about 24 days.
    const int limit = static_cast<int>(std::min<UINT>(timeout_ms, 0x7FFFFFFF));
    const bool ok = send_message(window, message, wparam, lparam, limit, answer);
    if (result)
        *result = static_cast<DWORD_PTR>(answer);
    return ok ? TRUE : FALSE;
}

namespace {

// Fallback for keys with no entry in key_chars. Letters come out in lower case, 'A' as 'a'; 0
// means that the key gives no WM_CHAR.
char16_t char_for_key(WPARAM vk) {
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<char16_t>(vk - 'A' + 'a');
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE ||
        vk == VK_TAB)
        return static_cast<char16_t>(vk);
    return 0;
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN)
        return FALSE;
    char16_t ch = 0;
    bool from_x = false;
    {
        auto l = lock();
        ThreadQueue& q = my_queue();
        for (auto it = q.key_chars.begin(); it != q.key_chars.end(); ++it) {
            // Time and key code together identify the key press. Entries before the match belong
            // to presses that were not translated and are dropped with it, so the list does not
            // keep them. A match whose character is 0 still counts, and the fallback is not tried.
            if (it->time == msg->time && it->vk == msg->wParam) {
                ch = it->ch;
                from_x = true;
                q.key_chars.erase(q.key_chars.begin(), it + 1);
                break;
            }
        }
    }
    if (!from_x)
        ch = char_for_key(msg->wParam);
    if (!ch)
        return FALSE;
    auto l = lock();
    ThreadQueue& q = my_queue();
    // Put at the front, so that the character follows its WM_KEYDOWN ahead of messages that were
    // already posted.
    q.posted.push_front(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg)
        return 0;
    // A timer with a procedure calls it, with or without a window (thread timers).
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    {
        // The lock covers just this field. The procedure runs without it, so that other threads
        // can post meanwhile.
        auto l = lock();
        my_queue().last_time = msg->time;
    }
    return call_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    // BeginPaint() clears the update area. A window that leaves WM_PAINT to this default would
    // otherwise be offered the same message again and again.
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    // Nonzero tells BeginPaint() that the background is dealt with, so fErase stays FALSE.
    case WM_ERASEBKGND: return 1;
    case WM_CANCELMODE:
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return default_text(window, message, wparam, lparam);
    default: return 0;
    }
}
