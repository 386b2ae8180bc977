#pragma once
// The lock message queue between the shell and its background companion: its name, options and
// one-byte codes, and the writer every sending side uses.
#include <memory>
#include <string>

#include "platform/msgqueue.h"

constexpr const char16_t* LOCK_QUEUE_NAME = u"Orvane/Brisavel";
constexpr DWORD LOCK_QUEUE_MAX_MESSAGES = 10;
constexpr DWORD LOCK_QUEUE_MAX_MESSAGE_BYTES = 274;
constexpr DWORD LOCK_QUEUE_WRITE_TIMEOUT_MS = 1000;

enum MessageCode : BYTE {
    MESSAGE_EXIT = 13,
    MESSAGE_RUN = 14,
    MESSAGE_RUNLOCK = 15,
    MESSAGE_RUNLOCKDONE = 16,
    MESSAGE_RUNLOCKEXIT = 17,
    MESSAGE_RUNTOUCH = 18,
    MESSAGE_RUNLOCKUP = 19,
    MESSAGE_TOUCHCLOSE = 20,
};

// The options every side opens the queue with; only the access differs.
MSGQUEUEOPTIONS lock_queue_options(bool read_access);

class WriteQueue {
public:
    explicit WriteQueue(const std::u16string& name) : name_(name) {}
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // Opens the writing end.
    bool create();
    // Sends one code; fails at once when no reader is open, and after 1000 ms when the queue
    // stays full.
    bool write_message(BYTE code);

private:
    void close();

    std::unique_ptr<HANDLE> handle_;
    MSGQUEUEOPTIONS options_{};
    std::u16string name_;
};
