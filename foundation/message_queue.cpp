/*
 * Opens, feeds and closes the sending end of the lock queue. create() builds the shared options
 * and stores a fresh handle, write_message() sends one byte through it, and the destructor closes
 * it. Failures come back as false and are logged.
 */
#include "foundation/message_queue.h"

#include "foundation/log.h"

MSGQUEUEOPTIONS lock_queue_options(bool read_access) {
    MSGQUEUEOPTIONS options{};
    options.dwSize = sizeof(MSGQUEUEOPTIONS);
    options.dwFlags = 0;
    options.dwMaxMessages = LOCK_QUEUE_MAX_MESSAGES;
    options.cbMaxMessage = LOCK_QUEUE_MAX_MESSAGE_BYTES;
    options.bReadAccess = read_access ? TRUE : FALSE;
    return options;
}

WriteQueue::~WriteQueue() { close(); }

void WriteQueue::close() {
    // After a failed create() handle_ points to a zero handle, so both the pointer and its value
    // are tested.
    if (handle_ && *handle_ != INVALID_HANDLE_VALUE && *handle_ != 0)
        CloseMsgQueue(*handle_);
    handle_.reset();
}

bool WriteQueue::create() {
    log() << "create write_queue begin\n";
    options_ = lock_queue_options(false);
    // Without this, a second create() would drop the earlier handle unclosed.
    close();
    handle_ = std::make_unique<HANDLE>(CreateMsgQueue(name_.c_str(), &options_));
    if (*handle_ != 0) {
        log() << "create write_queue end true\n";
        return true;
    }
    log() << "create write_queue end false CreateMsgQueue\n";
    return false;
}

bool WriteQueue::write_message(BYTE code) {
    log() << "write_message begin " << static_cast<int>(code) << "\n";
    BYTE message = code;
    if (handle_ && WriteMsgQueue(*handle_, &message, 1, LOCK_QUEUE_WRITE_TIMEOUT_MS, 0)) {
        log() << "write_message end true\n";
        return true;
    }
    log() << "write_message end false WriteMsgQueue\n";
    return false;
}
