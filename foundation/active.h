#pragma once
// Active objects: operations started now and completed later on the user-interface thread,
// through the private message of the scheduler's hidden window. Completion (notify) is the one
// call meant for any thread. The scheduler's one-shot timers share one window timer.
#include <memory>
#include <string>

#include "platform/types.h"

class CActiveScheduler;

class CActive {
public:
    CActive();
    virtual ~CActive();
    CActive(const CActive&) = delete;
    CActive& operator=(const CActive&) = delete;

    // The completion; runs on the user-interface thread.
    virtual void RunL() = 0;
    // Makes a started operation complete (notify) at once or soon.
    virtual void DoCancel() = 0;

    // Stops a started operation without its completion; nothing when idle.
    void cancel();
    bool is_active() const { return active_; }
    int id() const { return id_; }

private:
    friend class CActiveScheduler;
    bool active_ = false;
    int id_;
};

// The one-operation callback of a timer's owner. The sender is the signalling object; report
// points to its report for this call (none for a timer).
class SignalListener {
public:
    virtual void on_signal(void* sender, void* report) = 0;
    virtual ~SignalListener() = default;
};

class ActiveTimer;

class TimerActive : public CActive {
public:
    explicit TimerActive(ActiveTimer& timer) : timer_(timer) {}
    void RunL() override;
    void DoCancel() override;

    DWORD due() const { return due_; }

private:
    friend class CActiveScheduler;
    ActiveTimer& timer_;
    DWORD due_ = 0;
};

// A one-shot timer that signals its owner on the user-interface thread.
class ActiveTimer {
public:
    explicit ActiveTimer(SignalListener* owner);
    virtual ~ActiveTimer();
    ActiveTimer(const ActiveTimer&) = delete;
    ActiveTimer& operator=(const ActiveTimer&) = delete;

    // Starts, or restarts with a new due time.
    void start(double seconds);
    bool is_active() const { return timer_->is_active(); }

private:
    friend class TimerActive;
    std::unique_ptr<TimerActive> timer_;
    SignalListener* owner_;
};

// The delay of a timer started for the given seconds: rounded to the nearest millisecond.
int delay_milliseconds(double seconds);

// Private message of the hidden window that runs the completions.
constexpr UINT WM_ACTIVE_COMPLETED = 0x0400 + 5;

struct CActiveSchedulerImpl;

class CActiveScheduler {
public:
    // The hidden window's class is "CActive" followed by the application's window class name.
    CActiveScheduler(const std::u16string& window_class_name, HINSTANCE instance);
    virtual ~CActiveScheduler();
    CActiveScheduler(const CActiveScheduler&) = delete;
    CActiveScheduler& operator=(const CActiveScheduler&) = delete;

    // The scheduler of the process: the one built last and still alive.
    static CActiveScheduler* current();

    void set_active(CActive& object);
    void notify(CActive& object);  // any thread
    void process_actives();
    // Calls DoCancel and waits for the completion, taking only the scheduler's own messages.
    void cancel(CActive& object);
    void start_timer(TimerActive& timer, double seconds);
    void reschedule_timers();

    HWND window() const;

private:
    std::unique_ptr<CActiveSchedulerImpl> impl_;
};
