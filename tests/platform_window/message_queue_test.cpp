// Message order, filters, WM_QUIT, timers, posting and sending across threads, translation.
#include "platform/window/window.h"
#include "platform/window/wm_state.h"
#include "window_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TEST(MessageOrder, PostedThenInputThenQuitThenPaintThenTimer) {
    HWND w = make_window();
    // Whatever the queue holds by now is taken out, so the exact lists compared below contain only
    // what this test puts in.
    drain();
    // A long period: the timer must not come due a second time while the queue is drained.
    SetTimer(w, 1, 200, nullptr);
    // 250 ms is past the 200 ms period, so the timer is due once, with about 150 ms left before a
    // second period would end at 400.
    sleep_ms(250);
    InvalidateRect(w, nullptr, FALSE);
    {
        // The lock is held around post_input alone; the block ends before the ordinary calls that
        // follow.
        auto l = wm::lock();
        wm::post_input(MSG{w, WM_MOUSEMOVE, 0, 0, 0, {0, 0}});
    }
    PostMessageW(w, WM_USER + 1, 0, 0);
    // The quit goes in between the two posts but is expected behind both of them and behind the
    // mouse move, so its place in the posting order does not count.
    PostQuitMessage(3);
    PostMessageW(w, WM_USER + 2, 0, 0);
    std::vector<UINT> want{WM_USER + 1, WM_USER + 2, WM_MOUSEMOVE, WM_QUIT};
    EXPECT_EQ(drain(), want);
    // drain() stops at WM_QUIT, so the paint and the timer message wait for this second call. The
    // paint is dispatched to the default procedure and must come only once, so the default
    // handling has to validate the window.
    want = {WM_PAINT, WM_TIMER};
    EXPECT_EQ(drain(), want);
    KillTimer(w, 1);
}

TEST(MessageOrder, GetMessageAnswersFalseForQuitWithTheCode) {
    PostQuitMessage(7);
    MSG msg{};
    EXPECT_FALSE(GetMessageW(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) << "taken once";
}

TEST(MessageOrder, MouseMovesMergeWhileWaiting) {
    HWND w = make_window();
    drain();
    {
        auto l = wm::lock();
        // Positions and times differ so that the checks can tell which move survived: the later
        // one, with (2, 2) and time 2, takes the place of (1, 1). The button message behind them
        // stays separate.
        wm::post_input(MSG{w, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1), 1, {0, 0}});
        wm::post_input(MSG{w, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2), 2, {0, 0}});
        wm::post_input(MSG{w, WM_LBUTTONUP, 0, MAKELPARAM(3, 3), 3, {0, 0}});
    }
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_MOUSEMOVE);
    EXPECT_EQ(msg.lParam, MAKELPARAM(2, 2));
    EXPECT_EQ(msg.time, 2u);
    ASSERT_TRUE(PeekMessageW(&msg, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_LBUTTONUP);
}

TEST(MessageFilters, WindowAndRangeFiltersLeaveOtherMessagesQueued) {
    HWND a = make_window();
    HWND b = make_window();
    drain();
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 5, 0, 0);
    PostMessageW(a, WM_USER + 5, 1, 0);
    MSG msg{};
    struct Case {
        HWND window;
        UINT min, max, remove;
        bool found;
        HWND hwnd;
        UINT message;
    };
    // The rows run in order on one queue, which starts as a+1, b+5, a+5. Row 1 only looks at b+5;
    // row 2 takes a+5; row 3 finds nothing for a, since a+1 lies below its range; row 4 takes the
    // b+5 that row 1 left; row 5 takes a+1; row 6 finds the queue empty. A range of 0 to 0 means
    // no range filter.
    for (Case c : {Case{b, 0, 0, PM_NOREMOVE, true, b, WM_USER + 5},
                   Case{a, WM_USER + 5, WM_USER + 5, PM_REMOVE, true, a, WM_USER + 5},
                   Case{a, WM_USER + 5, WM_USER + 9, PM_REMOVE, false, 0, 0},
                   Case{0, WM_USER + 2, WM_USER + 9, PM_REMOVE, true, b, WM_USER + 5},
                   Case{0, 0, 0, PM_REMOVE, true, a, WM_USER + 1}, Case{0, 0, 0, PM_REMOVE, false, 0, 0}}) {
        // Reset, so a row cannot pass on what the row before left in msg.
        msg = MSG{};
        EXPECT_EQ(PeekMessageW(&msg, c.window, c.min, c.max, c.remove) != 0, c.found);
        if (c.found) {
            EXPECT_EQ(msg.hwnd, c.hwnd);
            EXPECT_EQ(msg.message, c.message);
        }
    }
}

TEST(MessageFilters, QuitIsTakenWhateverTheFilter) {
    HWND w = make_window();
    drain();
    PostQuitMessage(0);
    MSG msg{};
    // Neither the window nor the range matches the quit, and without it the call would wait, as
    // nothing else is queued.
    EXPECT_FALSE(GetMessageW(&msg, w, WM_USER + 5, WM_USER + 5));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST(MessageFilters, ADueTimerThatTheFiltersExcludeDoesNotEndTheWait) {
    HWND w = make_window();
    HWND other = make_window();
    drain();
    SetTimer(w, 1, 10, nullptr);
    sleep_ms(30);
    {
        auto l = wm::lock();
        DWORD me = GetWindowThreadProcessId(w, nullptr);
        struct Case {
            HWND window;
            UINT min, max;
            int delay;
        };
        // The 10 ms timer is overdue after 30 ms, so a filter that admits it gives a delay of 0.
        // The answer is -1 where the timer cannot end the wait: the range leaves out WM_TIMER, the
        // window is another one, or the filter -1 asks for messages without a window.
        for (Case c : {Case{0, 0, 0, 0}, Case{w, WM_TIMER, WM_TIMER, 0}, Case{w, WM_USER, WM_USER, -1},
                       Case{other, 0, 0, -1}, Case{static_cast<HWND>(-1), 0, 0, -1}})
            EXPECT_EQ(wm::next_timer_delay(me, c.window, c.min, c.max), c.delay) << c.window << " " << c.min;
    }
    // Waiting for another message while the timer is due: no spinning meanwhile.
    std::thread poster([w] {
        sleep_ms(300);
        PostMessageW(w, WM_USER + 3, 0, 0);
    });
    // std::clock counts processor time of the whole process, not elapsed time. A wait that spun on
    // the due timer would use about 0.3 s until the post arrives, twice the limit below; a
    // sleeping wait uses almost none.
    std::clock_t cpu = std::clock();
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, w, WM_USER + 3, WM_USER + 3));
    double used = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    poster.join();
    EXPECT_LT(used, 0.15) << "seconds of processor time while waiting";
    EXPECT_TRUE(PeekMessageW(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE)) << "the timer is still there";
    KillTimer(w, 1);
}

TEST(MessageFilters, PaintStaysUntilValidatedAndMerges) {
    HWND w = make_window();
    drain();
    // The two areas do not touch, and the update area is their bounding box: (0, 0, 10, 10) and
    // (20, 20, 30, 40) give (0, 0, 30, 40).
    RECT a{0, 0, 10, 10}, b{20, 20, 30, 40};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    RECT u{};
    EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.right, 30);
    EXPECT_EQ(u.bottom, 40);
    MSG msg{};
    // PM_REMOVE does not use up a WM_PAINT. It comes again while an update area is left, which is
    // why the next peek succeeds too, and it stops after BeginPaint and EndPaint.
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) << "not validated yet";
    PAINTSTRUCT ps{};
    BeginPaint(w, &ps);
    EXPECT_EQ(ps.rcPaint.left, 0);
    EXPECT_EQ(ps.rcPaint.bottom, 40);
    EndPaint(w, &ps);
    EXPECT_FALSE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
}

TEST(Timers, LateTimerGivesOneMessageAndKillStopsIt) {
    HWND w = make_window();
    drain();
    // Three periods late; the period is long enough that taking the message never lasts one.
    EXPECT_EQ(SetTimer(w, 1, 100, nullptr), 1u);
    sleep_ms(350);
    MSG msg{};
    int timers = 0;
    while (PeekMessageW(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE))
        ++timers;
    EXPECT_EQ(timers, 1) << "a late timer merges into one WM_TIMER";
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_TRUE(KillTimer(w, 1));
    // Longer than the 100 ms period, so a timer still running would have come due again.
    sleep_ms(150);
    EXPECT_FALSE(PeekMessageW(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(KillTimer(w, 1));
}

TEST(Timers, GetMessageWakesForTheTimerAndResettingReplacesIt) {
    HWND w = make_window();
    drain();
    SetTimer(w, 4, 5000, nullptr);
    // The same window and id replace the first timer instead of adding one. If the 5000 ms period
    // had stayed in force, the wait would break the two second limit below.
    SetTimer(w, 4, 20, nullptr);
    auto start = std::chrono::steady_clock::now();
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, w, WM_TIMER, WM_TIMER));
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    KillTimer(w, 4);
}

namespace {
// Only the timer procedure test uses this count; it expects a running total, 1 after the window
// timer and 2 after the thread timer.
std::atomic<int> callbacks{0};
void timer_callback(HWND, UINT, UINT_PTR, DWORD) { ++callbacks; }
}  // namespace

TEST(Timers, DispatchCallsTheTimerProcedure) {
    HWND w = make_window();
    drain();
    SetTimer(w, 2, 10, timer_callback);
    sleep_ms(20);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    // Peeking only takes the message out of the queue; the timer procedure is called from this
    // dispatch.
    DispatchMessageW(&msg);
    EXPECT_EQ(callbacks.load(), 1);
    KillTimer(w, 2);
    // A thread timer (no window) calls its procedure too.
    UINT_PTR id = SetTimer(0, 0, 10, timer_callback);
    ASSERT_NE(id, 0u);
    sleep_ms(20);
    // The window filter -1 admits only messages that belong to no window, which is how a thread
    // timer's message arrives.
    ASSERT_TRUE(PeekMessageW(&msg, static_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, 0u);
    EXPECT_EQ(msg.wParam, id);
    DispatchMessageW(&msg);
    EXPECT_EQ(callbacks.load(), 2);
    EXPECT_TRUE(KillTimer(0, id));
}

TEST(Threads, PostFromAnotherThreadWakesGetMessage) {
    HWND w = make_window();
    drain();
    std::thread poster([w] {
        // Gives the main thread time to be asleep inside GetMessageW, so that the post has to wake
        // it.
        sleep_ms(50);
        PostMessageW(w, WM_USER + 7, 11, 22);
    });
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, 0, 0, 0));
    poster.join();
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.message, WM_USER + 7);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, 22);
}

TEST(Threads, SentMessageRunsOnTheWindowsThreadBeforePostedOnes) {
    HWND w = make_window();
    drain();
    std::atomic<LRESULT> answer{0};
    std::thread sender([w, &answer] {
        // Posted before the send on purpose: the sent message must still be handled first.
        PostMessageW(w, WM_USER + 1, 0, 0);
        answer = SendMessageW(w, WM_USER + 100, 0, 0);
    });
    // Lets the sender post and reach its blocking send before the recorder is cleared. The send is
    // answered only once this thread enters GetMessageW, so joining the sender any earlier would
    // deadlock.
    sleep_ms(50);
    Recorder::get().clear();
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, 0, 0, 0));
    sender.join();
    EXPECT_EQ(msg.message, WM_USER + 1u);
    std::vector<UINT> handled = Recorder::get().messages(WM_USER);
    // The posted message was taken but never dispatched, so the window procedure saw only the sent
    // one.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], WM_USER + 100) << "handled inside GetMessageW, before the posted message came out";
    // The procedure answers with a tag of the thread it runs on, so equality shows that the send
    // ran here and not on the sender.
    EXPECT_EQ(answer.load(), this_thread_tag());
}

TEST(Threads, WindowsOfAThreadThatEndedAreGone) {
    HWND orphan = 0;
    // The thread ends without destroying its window, so the cleanup has to come from the window
    // manager. The window is visible, so it could also have become the active one.
    std::thread([&] { orphan = make_window(WS_VISIBLE); }).join();
    ASSERT_NE(orphan, 0u);
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_NE(GetActiveWindow(), orphan);
    EXPECT_FALSE(PostMessageW(orphan, WM_USER, 0, 0));
    // Detached: should the send wait for ever, the test still ends (and fails).
    auto answer = std::make_shared<std::promise<LRESULT>>();
    std::future<LRESULT> got = answer->get_future();
    std::thread([answer, orphan] { answer->set_value(SendMessageW(orphan, WM_USER + 100, 0, 0)); }).detach();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "a send to it does not wait for ever";
    EXPECT_EQ(got.get(), 0);
}

TEST(Threads, SendWithinTheThreadCallsAtOnce) {
    HWND w = make_window();
    Recorder::get().clear();
    EXPECT_EQ(SendMessageW(w, WM_USER + 100, 0, 0), this_thread_tag());
    EXPECT_EQ(Recorder::get().messages(WM_USER).size(), 1u);
    EXPECT_EQ(SendMessageW(0x4FFFFFFF, WM_USER, 0, 0), 0) << "no such window";
    EXPECT_FALSE(PostMessageW(0x4FFFFFFF, WM_USER, 0, 0));
}

TEST(Translation, KeyDownTranslatesToCharNext) {
    struct Case {
        WPARAM vk;
        char16_t ch;
    };
    HWND w = make_window();
    // A ch of 0 means that no character is expected: TranslateMessage answers false and no WM_CHAR
    // is queued. 'A' gives a small a because no shift key is down.
    for (Case c : {Case{'A', u'a'}, Case{'7', u'7'}, Case{VK_BACK, 8}, Case{VK_RETURN, 13}, Case{VK_SPACE, u' '},
                   Case{VK_F1, 0}}) {
        drain();
        MSG key{w, WM_KEYDOWN, c.vk, 1, 0, {0, 0}};
        EXPECT_EQ(TranslateMessage(&key) != 0, c.ch != 0) << c.vk;
        MSG msg{};
        bool got = PeekMessageW(&msg, w, WM_CHAR, WM_CHAR, PM_REMOVE);
        EXPECT_EQ(got, c.ch != 0);
        if (got) {
            EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.ch));
        }
    }
}

TEST(EditControl, TextChangesNotifyTheParent) {
    HWND parent = make_window();
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 100, 20, parent,
                                static_cast<HMENU>(5), 0, nullptr);
    ASSERT_NE(edit, 0u);
    Recorder::get().clear();
    // The text goes from "ab" to "aXb", typed at position 1, and then to "aX", as character 8
    // deletes backwards from position 3.
    SetWindowTextW(edit, u"ab");
    SendMessageW(edit, EM_SETSEL, 1, 1);
    SendMessageW(edit, WM_CHAR, u'X', 0);
    SendMessageW(edit, EM_SETSEL, 3, 3);
    SendMessageW(edit, WM_CHAR, 8, 0);
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"aX");
    int changes = 0;
    for (const Seen& s : Recorder::get().take()) {
        if (s.hwnd == parent && s.message == WM_COMMAND && HIWORD(s.wparam) == EN_CHANGE) {
            EXPECT_EQ(LOWORD(s.wparam), 5);
            EXPECT_EQ(static_cast<HWND>(s.lparam), edit);
            ++changes;
        }
    }
    // One each for setting the text, typing and deleting; moving the selection does not count as a
    // change.
    EXPECT_EQ(changes, 3);
}

TEST(MessageFilters, WaitingForAWindowThatIsGoneFails) {
    HWND w = make_window();
    DestroyWindow(w);
    MSG msg{};
    // The failure value -1 is not zero, so a loop that tests the answer only for truth would not
    // stop on it.
    EXPECT_EQ(GetMessageW(&msg, w, 0, 0), -1);
}

namespace {
HWND partner = 0;
LRESULT ping_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Answering needs a message to the other thread, which is itself waiting for this one.
    if (message == WM_USER + 1)
        return SendMessageW(partner, WM_USER + 2, 0, 0) + 1;
    if (message == WM_USER + 2)
        return 41;
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
}  // namespace

TEST(Threads, SendsBetweenTwoWaitingThreadsComplete) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ping_proc;
    wc.lpszClassName = u"Ping";
    ASSERT_NE(RegisterClassW(&wc), 0);
    // Created before the thread starts, so the window belongs to this thread and the other one can
    // read partner without a lock.
    partner = CreateWindowExW(0, u"Ping", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    std::atomic<HWND> other{0};
    std::atomic<bool> stop{false};
    std::thread t([&] {
        other = CreateWindowExW(0, u"Ping", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
        MSG msg;
        // The other thread has to keep taking messages, or the send from the main thread would
        // never be served.
        while (!stop) {
            while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            sleep_ms(1);
        }
        DestroyWindow(other);
    });
    while (!other)
        sleep_ms(1);
    // This thread blocks in the send while the other runs ping_proc, which sends WM_USER + 2 back
    // to partner. This thread must serve that while it waits; it answers 41, and the other adds 1
    // to give 42.
    EXPECT_EQ(SendMessageW(other, WM_USER + 1, 0, 0), 42) << "the other thread's procedure sent back to this thread";
    stop = true;
    t.join();
}
