#include "foundation/active.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <list>
#include <utility>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/locks.h"
#include "foundation/log.h"
#include "platform/window/window.h"

namespace {

constexpr UINT_PTR TIMER_ID = 1;
constexpr int NO_TIMER = 10000000;

int next_active_id = 1;

std::u16string number_text(int value) {
    std::u16string text;
    return append_int(text, value);
}

// Hidden windows and their schedulers, for the window procedure.
struct WindowTable {
    CriticalSection lock;
    std::vector<std::pair<HWND, CActiveScheduler*>> rows;
    CActiveScheduler* current = nullptr;
};

// The table is allocated on first use and never deleted, so a scheduler destroyed during static
// destruction can still lock it.
WindowTable& windows() {
    static WindowTable* table = new WindowTable;
    return *table;
}

CActiveScheduler* scheduler_of(HWND window) {
    WindowTable& table = windows();
    ScopedLock guard(table.lock);
    for (const auto& row : table.rows) {
        if (row.first == window)
            return row.second;
    }
    return nullptr;
}

LRESULT active_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_ACTIVE_COMPLETED || message == WM_TIMER) {
        // scheduler_of has released the table's lock by now, so completions run without it and may
        // call current(), which takes it.
        if (CActiveScheduler* scheduler = scheduler_of(window)) {
            if (message == WM_ACTIVE_COMPLETED)
                scheduler->process_actives();
            else
                scheduler->reschedule_timers();
        }
    }
    return DefWindowProcW(window, message, w, l);
}

}  // namespace

// The lock guards completed and timers, which hold plain pointers and own nothing. active_count is
// kept by atomic operations instead.
struct CActiveSchedulerImpl {
    CriticalSection lock;
    LONG active_count = 0;
    std::deque<CActive*> completed;
    std::list<TimerActive*> timers;
    HWND window = 0;
    std::u16string class_name;
    HINSTANCE instance = 0;
};

CActive::CActive() : id_(next_active_id++) {}

// An object must be idle here, because the scheduler's lists may still point to it. The derived
// DoCancel can no longer run at this point, so an owner cancels beforehand, as ~ActiveTimer does.
CActive::~CActive() {
    if (active_)
        fatal_error(u"CActive::~CActive()", u"Active object " + number_text(id_) + u" is already active");
}

void CActive::cancel() {
    if (!active_)
        return;
    if (CActiveScheduler* scheduler = CActiveScheduler::current())
        scheduler->cancel(*this);
}

void TimerActive::RunL() {
    if (timer_.owner_)
        timer_.owner_->on_signal(&timer_, nullptr);
}

// Being due now makes reschedule_timers move the timer from the list to the completed queue, where
// the waiting cancel finds it. A timer that has already fired is off the list and its entry is
// already queued.
void TimerActive::DoCancel() {
    due_ = tick_count();
    if (CActiveScheduler* scheduler = CActiveScheduler::current())
        scheduler->reschedule_timers();
}

ActiveTimer::ActiveTimer(SignalListener* owner) : timer_(std::make_unique<TimerActive>(*this)), owner_(owner) {}

ActiveTimer::~ActiveTimer() { timer_->cancel(); }

void ActiveTimer::start(double seconds) {
    if (CActiveScheduler* scheduler = CActiveScheduler::current())
        scheduler->start_timer(*timer_, seconds);
}

int delay_milliseconds(double seconds) {
    // Adding a half and truncating rounds: 0.25 s gives 250.5, then 250. The limits are tested
    // before the cast because converting an out-of-range double to int is undefined.
    const double ms = std::trunc(seconds * 1000.0 + 0.5);
    if (!(ms > INT_MIN))  // also NaN
        return INT_MIN;
    return ms < INT_MAX ? static_cast<int>(ms) : INT_MAX;
}

CActiveScheduler::CActiveScheduler(const std::u16string& window_class_name, HINSTANCE instance)
    : impl_(std::make_unique<CActiveSchedulerImpl>()) {
    impl_->class_name = u"CActive" + window_class_name;
    impl_->instance = instance;
    WNDCLASSW window_class{};
    window_class.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = active_window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = impl_->class_name.c_str();
    RegisterClassW(&window_class);
    // Without WS_VISIBLE the window stays hidden. Its messages go to the thread that creates it,
    // so that thread's message loop runs the completions.
    impl_->window = CreateWindowExW(0, impl_->class_name.c_str(), impl_->class_name.c_str(), WS_POPUP, CW_USEDEFAULT, 0,
                                    CW_USEDEFAULT, 0, 0, 0, instance, nullptr);
    WindowTable& table = windows();
    ScopedLock guard(table.lock);
    table.rows.emplace_back(impl_->window, this);
    table.current = this;
}

CActiveScheduler::~CActiveScheduler() {
    if (impl_->active_count != 0) {
        fatal_error(u"", u"Some active objects still live while scheduler is terminating active_counter=" +
                             number_text(impl_->active_count));
    }
    {
        WindowTable& table = windows();
        ScopedLock guard(table.lock);
        // The row goes before the window, so no late message reaches a dying scheduler. The class
        // is unregistered last, since that fails while a window of it exists.
        std::erase_if(table.rows, [this](const auto& row) { return row.second == this; });
        if (table.current == this)
            table.current = table.rows.empty() ? nullptr : table.rows.back().second;
    }
    DestroyWindow(impl_->window);
    UnregisterClassW(impl_->class_name.c_str(), impl_->instance);
}

CActiveScheduler* CActiveScheduler::current() {
    WindowTable& table = windows();
    ScopedLock guard(table.lock);
    return table.current;
}

HWND CActiveScheduler::window() const { return impl_->window; }

void CActiveScheduler::set_active(CActive& object) {
    if (object.active_) {
        fatal_error(u"CActiveScheduler::set_active()", u"Object " + number_text(object.id_) + u" is already active");
    }
    object.active_ = true;
    atomic_increment(impl_->active_count);
}

void CActiveScheduler::notify(CActive& object) {
    if (!object.active_)
        fatal_error(u"CActiveScheduler::notify()", u"Active object " + number_text(object.id_) + u" is not active");
    // The entry is queued before its message is posted, so whoever receives the message can find
    // the entry.
    ScopedLock guard(impl_->lock);
    impl_->completed.push_back(&object);
    PostMessageW(impl_->window, WM_ACTIVE_COMPLETED, 0, 0);
}

void CActiveScheduler::process_actives() {
    for (;;) {
        CActive* object = nullptr;
        {
            ScopedLock guard(impl_->lock);
            if (impl_->completed.empty())
                return;
            object = impl_->completed.front();
            impl_->completed.pop_front();
        }
        if (!object->active_) {
            fatal_error(u"CActiveScheduler::process_actives()",
                        u"Active object " + number_text(object->id_) + u" is not marked active");
        }
        // The mark is cleared before RunL so that RunL may start the same object again; set_active
        // would otherwise be fatal. The lock is free by then, and the object is not touched after
        // RunL.
        object->active_ = false;
        atomic_decrement(impl_->active_count);
        object->RunL();
    }
}

void CActiveScheduler::cancel(CActive& object) {
    object.DoCancel();
    bool took_completion = false;
    bool quit = false;
    WPARAM quit_code = 0;
    for (;;) {
        {
            ScopedLock guard(impl_->lock);
            auto found = std::find(impl_->completed.begin(), impl_->completed.end(), &object);
            if (found != impl_->completed.end()) {
                impl_->completed.erase(found);
                object.active_ = false;
                atomic_decrement(impl_->active_count);
                break;
            }
        }
        MSG message{};
        // The filter leaves the thread's other messages waiting. GetMessageW sees only the calling
        // thread's messages, so this wait belongs on the thread that built the scheduler.
        const BOOL got = GetMessageW(&message, impl_->window, WM_ACTIVE_COMPLETED, WM_ACTIVE_COMPLETED);
        if (got == -1)
            break;  // the window is gone: no completion can arrive any more
        if (got == 0) {
            // The quit request belongs to the thread's own loop: keep it for after the wait.
            quit = true;
            quit_code = message.wParam;
            continue;
        }
        took_completion = true;
    }
    // The messages taken above may have announced other objects. One new message is enough for all
    // of them, because process_actives drains the whole queue.
    if (took_completion)
        PostMessageW(impl_->window, WM_ACTIVE_COMPLETED, 0, 0);
    if (quit)
        PostQuitMessage(static_cast<int>(quit_code));
}

void CActiveScheduler::start_timer(TimerActive& timer, double seconds) {
    timer.cancel();
    timer.due_ = tick_count() + static_cast<DWORD>(delay_milliseconds(seconds));
    // The mark must be set before the timer is listed, since reschedule_timers may notify it at
    // once when the delay is zero or negative.
    set_active(timer);
    {
        ScopedLock guard(impl_->lock);
        impl_->timers.push_back(&timer);
    }
    reschedule_timers();
}

void CActiveScheduler::reschedule_timers() {
    KillTimer(impl_->window, TIMER_ID);
    const DWORD now = tick_count();
    int shortest = NO_TIMER;
    std::vector<TimerActive*> due;
    {
        ScopedLock guard(impl_->lock);
        for (auto it = impl_->timers.begin(); it != impl_->timers.end();) {
            // The unsigned subtraction survives the wrap of the tick count: due 0x10 and now
            // 0xFFFFFFF0 differ by 0x20, so 32 ms are left.
            const int difference = static_cast<int>((*it)->due_ - now);
            if (difference <= 0) {
                due.push_back(*it);
                it = impl_->timers.erase(it);
            } else {
                shortest = std::min(shortest, difference);
                ++it;
            }
        }
    }
    // notify takes the scheduler's lock itself, so the due timers are collected first and notified
    // after the lock is released.
    for (TimerActive* timer : due)
        notify(*timer);
    if (shortest != NO_TIMER)
        SetTimer(impl_->window, TIMER_ID, static_cast<UINT>(shortest), nullptr);
}
