/*
 * Reads the lock queue and reduces what arrives to one-byte codes. create opens the queue and then
 * has the power manager broadcast into it; read_message waits for one message and leaves its
 * meaning to decode_lock_queue_message.
 */
#include "wakeward/read_queue.h"

#include "foundation/little_endian.h"
#include "foundation/log.h"
#include "platform/power_manager.h"

namespace {

constexpr DWORD READ_BUFFER_BYTES = 536;
constexpr DWORD READ_TIMEOUT_MS = 1000;
// Message, Flags and Length of a broadcast come before the state's name.
constexpr DWORD BROADCAST_MIN_BYTES = 16;
constexpr DWORD FLAGS_OFFSET = 4;

bool valid(HANDLE handle) { return handle != 0 && handle != INVALID_HANDLE_VALUE; }

}  // namespace

// The length tells the two kinds apart. Suspend is tested first, so it wins when both flags are
// set.
BYTE decode_lock_queue_message(const BYTE* data, DWORD size) {
    if (size == 1)
        return data[0];
    // Also keeps the read of the flags, bytes 4 to 7, inside the message.
    if (size < BROADCAST_MIN_BYTES)
        return 0;
    const DWORD flags = read_le32(data + FLAGS_OFFSET);
    if (flags & POWER_STATE_SUSPEND) {
        log() << "read_message POWER_STATE_SUSPEND\n";
        return MESSAGE_RUNLOCKUP;
    }
    if (flags & POWER_STATE_UNATTENDED) {
        log() << "read_message MESSAGE_RUNLOCK\n";
        return MESSAGE_RUNLOCK;
    }
    return 0;
}

ReadQueue::~ReadQueue() { close(); }

void ReadQueue::close() {
    if (handle_ && valid(*handle_))
        CloseMsgQueue(*handle_);
    handle_.reset();
}

bool ReadQueue::create() {
    log() << "create read_queue begin\n";
    options_ = lock_queue_options(true);
    // Lets create be called again without losing the earlier handle.
    close();
    handle_ = std::make_unique<HANDLE>(CreateMsgQueue(name_.c_str(), &options_));
    if (*handle_ != 0) {
        log() << "create read_queue end true\n";
        return true;
    }
    log() << "create read_queue end false CreateMsgQueue\n";
    return false;
}

// Runs before the base destructor closes the queue, so the broadcasts end while it is still open.
PowerReadQueue::~PowerReadQueue() { stop_notifications(); }

void PowerReadQueue::stop_notifications() {
    if (power_ && valid(*power_))
        StopPowerNotifications(*power_);
    power_.reset();
}

bool PowerReadQueue::create() {
    if (!ReadQueue::create())
        return false;
    stop_notifications();
    power_ = std::make_unique<HANDLE>(RequestPowerNotifications(handle(), POWER_NOTIFY_ALL));
    if (*power_ == 0) {
        log() << "create read_queue end false RequestPowerNotifications\n";
        return false;
    }
    return true;
}

BYTE PowerReadQueue::read_message() {
    BYTE buffer[READ_BUFFER_BYTES];
    DWORD size = 0;
    DWORD flags = 0;
    // A wait that times out fails too, so 0 also means that nothing came.
    if (!ReadMsgQueue(handle(), buffer, sizeof buffer, &size, READ_TIMEOUT_MS, &flags))
        return 0;
    return decode_lock_queue_message(buffer, size);
}
