#pragma once
// The reading end of the lock message queue. The power manager puts its broadcasts into the same
// queue; the reader turns them into the codes of the shell's lock screen.
#include <memory>
#include <string>

#include "foundation/message_queue.h"

class ReadQueue {
public:
    explicit ReadQueue(const std::u16string& name) : name_(name) {}
    virtual ~ReadQueue();
    ReadQueue(const ReadQueue&) = delete;
    ReadQueue& operator=(const ReadQueue&) = delete;

    // Opens the reading end.
    bool create();
    // A MessageCode, or 0 when nothing usable was read.
    virtual BYTE read_message() = 0;
    // The queue handle, 0 before create.
    HANDLE handle() const { return handle_ ? *handle_ : 0; }

private:
    void close();

    std::unique_ptr<HANDLE> handle_;
    std::u16string name_;
    MSGQUEUEOPTIONS options_{};
};

class PowerReadQueue : public ReadQueue {
public:
    using ReadQueue::ReadQueue;
    ~PowerReadQueue() override;

    // Opens the reading end and asks the power manager for every broadcast into it.
    bool create();
    // One message within 1000 ms: a one-byte code as it stands; a broadcast of suspend as
    // MESSAGE_RUNLOCKUP, of unattended mode as MESSAGE_RUNLOCK; anything else 0.
    BYTE read_message() override;
    // Ends the broadcasts; nothing when they were never started.
    void stop_notifications();

private:
    std::unique_ptr<HANDLE> power_;
};

// What one message of the queue means, as read_message answers it.
BYTE decode_lock_queue_message(const BYTE* data, DWORD size);
