#include "foundation/active.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/locks.h"
#include "foundation/registry.h"
#include "platform/window/window.h"
#include "tests/foundation/device_fixture.h"

namespace {

// Runs the thread's message loop until the condition holds or the time is up.
bool pump_until(const std::function<bool()>& done, DWORD timeout_ms = 5000) {
    const DWORD start = tick_count();
    while (!done()) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32.
        if (tick_count() - start > timeout_ms)
            return false;
        MSG message{};
        // A quit message is taken out here like any other and its code is lost, so a test that
        // needs the code has to read the queue itself.
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An operation completed by hand, from this thread or another one.
class Operation : public CActive {
public:
    explicit Operation(CActiveScheduler& scheduler) : scheduler_(scheduler) {}
    // Cancelling has to happen here: in the base destructor a virtual DoCancel would no longer
    // reach this class, and an object still active there ends the process.
    ~Operation() override { cancel(); }

    void start() { scheduler_.set_active(*this); }
    void RunL() override {
        ++runs;
        run_thread = std::this_thread::get_id();
    }
    // Completes the request at once, so that cancel has a completion to take. Cancel consumes it
    // without calling RunL, which is why runs stays 0 after a cancel.
    void DoCancel() override { scheduler_.notify(*this); }

    int runs = 0;
    std::thread::id run_thread;

private:
    CActiveScheduler& scheduler_;
};

// The three vectors grow together, so one index names the same signal in each of them. The time is
// taken at delivery, not when the timer fell due.
class Listener : public SignalListener {
public:
    void on_signal(void* sender, void* report) override {
        senders.push_back(sender);
        reports.push_back(report);
        times.push_back(tick_count());
    }
    std::vector<void*> senders;
    std::vector<void*> reports;
    std::vector<DWORD> times;
};

// The scheduler is built after the base fixture's device and destroyed before it. Operations local
// to a test body are gone by then, which matters because a scheduler that ends with live objects
// ends the process.
class ActiveTest : public DeviceTest {
protected:
    CActiveScheduler scheduler_{u"Test", 0};
};

TEST_F(ActiveTest, CompletionRunsOnTheInterfaceThreadWhenNotifiedFromAnother) {
    Operation operation(scheduler_);
    operation.start();
    EXPECT_TRUE(operation.is_active());
    std::thread other([&] { scheduler_.notify(operation); });
    // Joined before the check, so notify has returned by then and the 0 below shows that it does
    // not call RunL itself.
    other.join();
    EXPECT_EQ(operation.runs, 0);  // not before the message loop runs
    ASSERT_TRUE(pump_until([&] { return operation.runs == 1; }));
    EXPECT_EQ(operation.run_thread, std::this_thread::get_id());
    EXPECT_FALSE(operation.is_active());
}

TEST_F(ActiveTest, ManyThreadsNotifyEachCompletionRunsOnce) {
    std::vector<std::unique_ptr<Operation>> operations;
    for (int i = 0; i < 200; ++i) {
        operations.push_back(std::make_unique<Operation>(scheduler_));
        operations.back()->start();
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread takes every fourth operation, thread 1 for example 1, 5, 9 up to 197. No
            // operation is notified twice, which would be fatal, and the vector itself does not
            // change while the threads read it.
            for (std::size_t i = static_cast<std::size_t>(t); i < operations.size(); i += 4)
                scheduler_.notify(*operations[i]);
        });
    }
    auto all_ran = [&] {
        return std::all_of(operations.begin(), operations.end(), [](const auto& op) { return op->runs == 1; });
    };
    // Pumps while the threads may still be notifying, so that queueing and running overlap.
    ASSERT_TRUE(pump_until([&] { return all_ran(); }));
    for (std::thread& thread : threads)
        thread.join();
    // A surplus completion would arrive in these 20 ms and make a count differ from 1.
    pump_until([] { return false; }, 20);
    EXPECT_TRUE(all_ran());
    EXPECT_EQ(operations[1]->id(), operations[0]->id() + 1);  // ids count up
}

TEST_F(ActiveTest, HiddenWindowHasItsClassName) {
    char16_t name[64] = {};
    ASSERT_NE(scheduler_.window(), 0u);
    GetClassNameW(scheduler_.window(), name, 64);
    // The class name is CActive followed by the name given to the scheduler, here Test.
    EXPECT_EQ(std::u16string(name), u"CActiveTest");
    EXPECT_FALSE(IsWindowVisible(scheduler_.window()));
    EXPECT_EQ(CActiveScheduler::current(), &scheduler_);
}

TEST_F(ActiveTest, OneMessageRunsEveryQueuedCompletion) {
    Operation a(scheduler_), b(scheduler_);
    a.start();
    b.start();
    scheduler_.notify(a);
    scheduler_.notify(b);
    // Called directly, with no message dispatched, so a single call must empty the whole queue.
    scheduler_.process_actives();
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(b.runs, 1);
    pump_until([] { return false; }, 50);  // the two posted messages find nothing left
    EXPECT_EQ(a.runs, 1);
}

TEST_F(ActiveTest, CancelRemovesWithoutCompletionAndKeepsOthersAndQuit) {
    Operation waiting(scheduler_), cancelled(scheduler_);
    waiting.start();
    cancelled.start();
    scheduler_.notify(waiting);
    PostQuitMessage(7);
    // The completion of waiting and the quit request are both pending already. Cancel has to get
    // past them to its own completion, and both must still be delivered afterwards.
    cancelled.cancel();
    EXPECT_FALSE(cancelled.is_active());
    EXPECT_EQ(cancelled.runs, 0);
    MSG message{};
    int quit_code = -1;
    ASSERT_TRUE(pump_until([&] {
        // The queue is read inside the condition because the loop in pump_until would discard the
        // quit code.
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                quit_code = static_cast<int>(message.wParam);
            DispatchMessageW(&message);
        }
        return waiting.runs == 1;
    }));
    EXPECT_EQ(cancelled.runs, 0);
    EXPECT_EQ(quit_code, 7);
}

// Completes only when told to, from another thread, so that cancel has to wait.
class SlowOperation : public Operation {
public:
    using Operation::Operation;
    // The completion comes about 30 ms after cancel asked for it, so cancel really has to wait for
    // another thread.
    void DoCancel() override {
        helper = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Called on the helper thread, so current must find the scheduler although another
            // thread created it.
            CActiveScheduler::current()->notify(*this);
        });
    }
    // Has to be joined before the object goes away, since destroying a joinable std::thread
    // terminates the program.
    std::thread helper;
};

TEST_F(ActiveTest, CancelWaitKeepsQuitForTheLoop) {
    SlowOperation slow(scheduler_);
    slow.start();
    PostQuitMessage(3);
    // Cancelled explicitly, because once ~Operation runs, the DoCancel of SlowOperation is no
    // longer reached.
    slow.cancel();
    slow.helper.join();
    EXPECT_FALSE(slow.is_active());
    MSG message{};
    while (GetMessageW(&message, 0, 0, 0) > 0)  // ends only with the quit request
        DispatchMessageW(&message);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
}

TEST(TimerDelay, RoundsToTheNearestMillisecond) {
    EXPECT_EQ(delay_milliseconds(1.0004), 1000);
    EXPECT_EQ(delay_milliseconds(1.0005), 1001);
    EXPECT_EQ(delay_milliseconds(0.0), 0);
    // The value matches adding 0.5 and cutting off the fraction: -300 + 0.5 = -299.5 becomes -299.
    // Halves and negative delays thus move upwards, and a delay too large for an int stops at
    // INT_MAX.
    EXPECT_EQ(delay_milliseconds(-0.3), -299);
    EXPECT_EQ(delay_milliseconds(1e30), INT_MAX);
}

TEST_F(ActiveTest, TimersFireInDueOrderOnThisThread) {
    Listener listener;
    ActiveTimer late(&listener), early(&listener), now(&listener);
    // Taken before any timer starts, so the measured times cannot come out shorter than the
    // delays.
    const DWORD start = tick_count();
    // Started with the longest delay first, so the expected order can only come from the due
    // times.
    late.start(0.12);
    early.start(0.06);
    now.start(0.0);
    EXPECT_TRUE(late.is_active());
    ASSERT_TRUE(pump_until([&] { return listener.senders.size() == 3; }));
    EXPECT_EQ(listener.senders, (std::vector<void*>{&now, &early, &late}));
    EXPECT_EQ(listener.reports, (std::vector<void*>{nullptr, nullptr, nullptr}));
    EXPECT_GE(listener.times[1] - start, 60u);
    EXPECT_GE(listener.times[2] - start, 120u);
    EXPECT_FALSE(late.is_active());
}

TEST_F(ActiveTest, RestartReplacesTheDueTimeAndSignalsOnce) {
    Listener listener;
    ActiveTimer timer(&listener);
    const DWORD start = tick_count();
    timer.start(0.02);
    timer.start(0.08);
    ASSERT_TRUE(pump_until([&] { return !listener.senders.empty(); }));
    EXPECT_GE(listener.times[0] - start, 80u);
    // Leaves time for a second signal, in case the first start had left its own request behind.
    pump_until([] { return false; }, 100);
    EXPECT_EQ(listener.senders.size(), 1u);
}

TEST_F(ActiveTest, DestroyingADueTimerIsQuiet) {
    Listener listener;
    {
        ActiveTimer timer(&listener);
        timer.start(0.0);  // due, completion queued but not run
    }
    // A completion left in the queue would now reach a destroyed timer or signal the listener.
    pump_until([] { return false; }, 50);
    EXPECT_TRUE(listener.senders.empty());
}

TEST_F(ActiveTest, FarTimerDoesNotFireEarly) {
    Listener listener;
    ActiveTimer far(&listener), near(&listener);
    // 20000 s is 20000000 ms; a due time cut short on the way would signal during the pumping
    // below. The timer is still pending when it is destroyed.
    far.start(20000.0);
    near.start(0.01);
    ASSERT_TRUE(pump_until([&] { return !listener.senders.empty(); }));
    pump_until([] { return false; }, 50);
    EXPECT_EQ(listener.senders, (std::vector<void*>{&near}));
}

TEST_F(ActiveTest, BrokenProtocolIsFatal) {
    Operation operation(scheduler_);
    EXPECT_EXIT(scheduler_.notify(operation), testing::ExitedWithCode(1), "");
    operation.start();
    EXPECT_EXIT(operation.start(), testing::ExitedWithCode(1), "");
    // The calls above failed only in child processes, so here the operation is active exactly once
    // and can be completed normally.
    scheduler_.notify(operation);
    scheduler_.process_actives();
}

// Started and never completed: its destruction is a broken invariant.
class Idle : public CActive {
public:
    void RunL() override {}
    void DoCancel() override {}
};

TEST_F(ActiveTest, FatalTextsNameTheObjectAndThePlace) {
    // Has to come before the first fatal call, because the ending process writes the text that
    // last_line then reads from the same device.
    ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 1));
    // The last line of the log, which the ending process wrote.
    auto last_line = [this] {
        const std::u16string text = host_utf16(log_name());
        // The search starts before the closing line break: in "a\nb\n" it begins at index 2, finds
        // the break at 1 and yields "b\n". Texts under two units skip it, since size() - 2 would
        // wrap around.
        const std::size_t start = text.size() < 2 ? 0 : text.rfind(u'\n', text.size() - 2);
        return start == std::u16string::npos ? text : text.substr(start + 1);
    };
    Operation operation(scheduler_);
    std::u16string id;
    append_int(id, operation.id());
    EXPECT_EXIT(scheduler_.notify(operation), testing::ExitedWithCode(1), "");
    EXPECT_EQ(last_line(), u"Gluck: Active object " + id + u" is not active @ CActiveScheduler::notify()\n");
    operation.start();
    EXPECT_EXIT(operation.start(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(last_line(), u"Gluck: Object " + id + u" is already active @ CActiveScheduler::set_active()\n");
    // Notified twice: the second completion finds the object no longer active.
    EXPECT_EXIT(
        {
            scheduler_.notify(operation);
            scheduler_.notify(operation);
            scheduler_.process_actives();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(last_line(),
              u"Gluck: Active object " + id + u" is not marked active @ CActiveScheduler::process_actives()\n");
    EXPECT_EXIT(
        {
            auto* idle = new Idle;
            scheduler_.set_active(*idle);
            delete idle;
        },
        testing::ExitedWithCode(1), "");
    const Idle next;  // the dying process built its object with the id that comes next here
    std::u16string next_id;
    append_int(next_id, next.id());
    EXPECT_EQ(last_line(), u"Gluck: Active object " + next_id + u" is already active @ CActive::~CActive()\n");
    EXPECT_EXIT(
        {
            auto* other = new CActiveScheduler(u"Other", 0);
            auto* idle = new Idle;
            other->set_active(*idle);
            delete other;
        },
        testing::ExitedWithCode(1), "");
    // This message has no place, so the line ends with a blank after the @ sign.
    EXPECT_EQ(last_line(),
              u"Gluck: Some active objects still live while scheduler is terminating active_counter=1 @ \n");
    // The notify calls made in the child processes left no trace here: one completion is still
    // due, and it runs once.
    scheduler_.notify(operation);
    scheduler_.process_actives();
    EXPECT_EQ(operation.runs, 1);
}

TEST_F(ActiveTest, SchedulerWithLiveObjectsIsFatal) {
    // The operation is left undestroyed on purpose: its destructor would cancel it, and the
    // scheduler would then find nothing live.
    EXPECT_EXIT(
        {
            auto* other = new CActiveScheduler(u"Other", 0);
            auto* operation = new Operation(*other);
            operation->start();
            delete other;
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
