// Message queues: POSIX queues named from a hash of the device root and the queue's name. Beside
// each named queue a lock file in .system/queues holds the queue's host name and the presence
// marks of its handles (slot 0 every handle, slot 1 reading handles); its flock serialises the
// opening and the last close, which removes the host queue.
#include "platform/msgqueue.h"

#include <fcntl.h>
#include <limits.h>
#include <mqueue.h>
#include <stdlib.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/handle_table.h"
#include "platform/host_locks.h"
#include "platform/kernel.h"
#include "platform/utf8.h"

namespace {

// Slots are places in the lock file, and other processes test the same ones. Every process of the
// device must therefore use the same numbers.
constexpr long SLOT_HANDLE = 0;
constexpr long SLOT_READER = 1;

// Reads one positive number from a host settings file. A missing file, unreadable text, zero or a
// negative number gives the fallback, so callers get a usable limit whenever the fallback is one.
long host_limit(const char* file, long fallback) {
    std::ifstream in(file);
    long value = 0;
    return in >> value && value > 0 ? value : fallback;
}

// The root is resolved through symbolic links because its text is hashed into the queue names. Two
// processes that reach one device by different paths would otherwise get separate queues. A root
// that cannot be resolved is used as it is spelled.
std::string canonical_root() {
    const std::string root = device_root();
    char buffer[PATH_MAX];
    return realpath(root.c_str(), buffer) ? std::string(buffer) : root;
}

std::string queue_dir() { return device_system_subdir("queues"); }

// One open handle on a queue. It owns the queue descriptor and, for a named queue, the lock file
// descriptor, which stays open as long as the handle because its presence marks are placed through
// it.
class QueueObject : public KernelObject {
public:
    QueueObject(mqd_t queue, int lock_fd, bool reader, bool allow_broken, long message_size, std::string host_name)
        : queue_(queue),
          lock_fd_(lock_fd),
          reader_(reader),
          allow_broken_(allow_broken),
          message_size_(message_size),
          host_name_(std::move(host_name)) {}

    ~QueueObject() override {
        // An unnamed queue lost its host name when it was created, so closing the descriptor is
        // all that is left to do.
        if (lock_fd_ < 0) {
            mq_close(queue_);
            return;
        }
        // The lock is held from here until the descriptor closes. Without it, another process
        // could open the queue between the presence test and the unlink, and would be left with a
        // queue that later openers cannot find.
        flock(lock_fd_, LOCK_EX);
        mq_close(queue_);
        clear_presence(lock_fd_, SLOT_READER);
        clear_presence(lock_fd_, SLOT_HANDLE);
        if (!presence_elsewhere(lock_fd_, SLOT_HANDLE))
            mq_unlink(host_name_.c_str());
        // Closing comes last because it also gives up the flock, which has to cover the unlink.
        close(lock_fd_);
    }

    // On Linux a message queue descriptor is a file descriptor, so a wait can poll it together
    // with others.
    int wait_descriptor() const override { return queue_; }
    bool waits_for_writable() const override { return !reader_; }
    // Looks at the state without taking a message, so a satisfied wait still has to be followed by
    // a read, and another reader may get there first.
    DWORD try_wait() override { return signalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
    // A reader is signalled by a waiting message, a writer by free room. With a capacity of 10, a
    // writer is signalled at 9 messages and not at 10. A failed query counts as not signalled.
    bool signalled() const override {
        mq_attr attributes{};
        if (mq_getattr(queue_, &attributes) != 0)
            return false;
        return reader_ ? attributes.mq_curmsgs > 0 : attributes.mq_curmsgs < attributes.mq_maxmsg;
    }

    bool reader() const { return reader_; }
    // Whether a reading handle is open anywhere (an unnamed queue is its own reader).
    bool has_reader() const {
        // The presence test looks for marks of other handles, so a reading handle has to count
        // itself through the last term.
        return allow_broken_ || lock_fd_ < 0 || presence_elsewhere(lock_fd_, SLOT_READER) || (reader_ && lock_fd_ >= 0);
    }
    mqd_t queue() const { return queue_; }
    long message_size() const { return message_size_; }
    const std::u16string& name() const { return name_; }
    void set_name(std::u16string name) { name_ = std::move(name); }

private:
    mqd_t queue_;
    // -1 marks an unnamed queue, which has no lock file and no presence marks.
    int lock_fd_;
    bool reader_;
    bool allow_broken_;
    // The size the host queue really has, which may differ from what this opener asked for. It
    // bounds writes and sizes the receive buffer.
    long message_size_;
    std::string host_name_;
    std::u16string name_;
};

// Turns a relative time-out into the absolute real-time clock value that the timed queue calls
// expect. For 1500 ms at 20.7 s, the sum is 21 s and 1200000000 ns, which carries over to 22 s and
// 200000000 ns. The calls reject a nanosecond part of a full second or more, hence the carry.
timespec deadline(DWORD timeout_ms) {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    at.tv_sec += static_cast<time_t>(timeout_ms / 1000);
    at.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_nsec -= 1000000000L;
        ++at.tv_sec;
    }
    return at;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

DWORD error_of(int error) {
    switch (error) {
    case ETIMEDOUT:
    case EAGAIN: return ERROR_TIMEOUT;
    case EMSGSIZE: return ERROR_INSUFFICIENT_BUFFER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EACCES: return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOSPC:
    case EMFILE:
    case ENFILE: return ERROR_INSUFFICIENT_RESOURCES;
    default: return ERROR_INVALID_PARAMETER;
    }
}

HANDLE fail_create(DWORD error) {
    SetLastError(error);
    return 0;
}

// Tells apart the unnamed queues of one process; the process id in the name tells apart the
// processes.
std::atomic<unsigned> g_unnamed{0};

// A queue of this process only: removed from the host's names at once.
HANDLE open_unnamed(const std::string& prefix, mq_attr& attributes, bool reader) {
    const std::string host_name = prefix + std::to_string(getpid()) + "-" + std::to_string(g_unnamed++);
    // With O_EXCL a name that is already taken is an error, so the handle cannot end up sharing a
    // stranger's queue.
    const mqd_t queue = mq_open(host_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600, &attributes);
    if (queue == static_cast<mqd_t>(-1))
        return fail_create(error_of(errno));
    // The queue itself lives on until its descriptor is closed, so nothing remains on the host
    // even if the process ends abruptly.
    mq_unlink(host_name.c_str());
    return handle_add(std::make_shared<QueueObject>(queue, -1, reader, true, attributes.mq_msgsize, host_name));
}

// Reads every message waiting in the queue without waiting for more.
void drain(mqd_t queue, long message_size) {
    std::vector<char> message(static_cast<std::size_t>(std::max(message_size, 1L)));
    // A deadline at the start of the epoch has long passed: waiting messages are still handed
    // over, and an empty queue ends the loop with ETIMEDOUT instead of blocking.
    const timespec past{};
    while (mq_timedreceive(queue, message.data(), message.size(), nullptr, &past) >= 0 || errno == EINTR) {}
}

// A queue of the device, opened under its lock file's flock with this handle's presence marks.
HANDLE open_named(const std::string& prefix, LPCWSTR name, mq_attr& attributes, bool reader, bool allow_broken) {
    // A POSIX queue name may hold no slash after the first, so the caller's name goes in hashed.
    // The same hash names the lock file, which ties the two together.
    const std::string id = hash_text(to_utf8(name));
    const std::string host_name = prefix + id;
    const int lock_fd = open_lock_file(queue_dir() + "/" + id);
    if (lock_fd < 0)
        return fail_create(ERROR_ACCESS_DENIED);
    // Held until the marks are placed, so the presence tests, the unlink and the creation act as
    // one step towards other openers and closers.
    flock(lock_fd, LOCK_EX);
    // A host queue whose handles all ended without closing outlives them; on the phone the queue
    // died with its last handle, so it is started anew.
    if (!presence_elsewhere(lock_fd, SLOT_HANDLE))
        mq_unlink(host_name.c_str());
    const bool first_reader = reader && !presence_elsewhere(lock_fd, SLOT_READER);
    mark_presence(lock_fd, SLOT_HANDLE);
    // Without O_EXCL an existing queue is simply opened and the attributes passed here are
    // ignored, which is why the real ones are fetched below.
    const mqd_t queue = mq_open(host_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600, &attributes);
    if (queue == static_cast<mqd_t>(-1)) {
        // Taken before the close, which may overwrite errno.
        const DWORD error = error_of(errno);
        close(lock_fd);
        return fail_create(error);
    }
    if (ftruncate(lock_fd, 0) != 0 || pwrite(lock_fd, host_name.data(), host_name.size(), 0) < 0) {
        // Only the clean-up of a thrown-away device reads the name back.
    }
    mq_attr actual{};
    mq_getattr(queue, &actual);  // the first opener's sizes hold
    // Codes left by a reader that ended are no one's: the first reader starts with an empty queue.
    // Writers cannot add any until the reader's mark is placed.
    if (first_reader)
        drain(queue, actual.mq_msgsize);
    if (reader)
        mark_presence(lock_fd, SLOT_READER);
    flock(lock_fd, LOCK_UN);
    SetLastError(ERROR_SUCCESS);
    auto object = std::make_shared<QueueObject>(queue, lock_fd, reader, allow_broken, actual.mq_msgsize, host_name);
    object->set_name(name);
    return handle_add(std::move(object));
}

}  // namespace

HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options) {
    // A message size of zero is refused here, before any host object is made.
    if (!options || options->dwSize < sizeof(MSGQUEUEOPTIONS) || options->cbMaxMessage == 0)
        return fail_create(ERROR_INVALID_PARAMETER);
    const long host_messages = host_limit("/proc/sys/fs/mqueue/msg_max", 10);
    const long host_size = host_limit("/proc/sys/fs/mqueue/msgsize_max", 8192);
    // A message size above the host's limit is refused, while a message count above it is quietly
    // lowered: asking for 50 messages where the host allows 10 gives a queue of 10.
    if (static_cast<long>(options->cbMaxMessage) > host_size)
        return fail_create(ERROR_INVALID_PARAMETER);
    mq_attr attributes{};
    attributes.mq_maxmsg =
        options->dwMaxMessages == 0 ? host_messages : std::min<long>(options->dwMaxMessages, host_messages);
    attributes.mq_msgsize = options->cbMaxMessage;
    const bool reader = options->bReadAccess != FALSE;
    // The hash of the root keeps the queues of two devices on one host apart. The leading text is
    // also what msgqueue_remove_device_queues checks before it unlinks a name.
    const std::string prefix = "/orv-" + hash_text(canonical_root()) + "-";
    // An empty name counts as no name.
    if (!name || !*name)
        return open_unnamed(prefix, attributes, reader);
    return open_named(prefix, name, attributes, reader, (options->dwFlags & MSGQUEUE_ALLOW_BROKEN) != 0);
}

BOOL WriteMsgQueue(HANDLE handle, LPVOID buffer, DWORD size, DWORD timeout_ms, DWORD flags) {
    const auto queue = handle_get_as<QueueObject>(handle);
    if (!queue)
        return fail(ERROR_INVALID_HANDLE);
    if (queue->reader())
        return fail(ERROR_ACCESS_DENIED);
    // A message of 0 bytes is allowed and needs no buffer.
    if ((size && !buffer) || static_cast<long>(size) > queue->message_size())
        return fail(ERROR_INSUFFICIENT_BUFFER);
    if (!queue->has_reader())
        return fail(ERROR_PIPE_NOT_CONNECTED);
    // POSIX queues deliver the higher priority first and keep the sending order within one
    // priority, so an alert overtakes the ordinary messages already waiting.
    const unsigned priority = (flags & MSGQUEUE_MSGALERT) ? 1 : 0;
    const char* data = static_cast<const char*>(buffer ? buffer : "");
    for (;;) {
        int result = 0;
        if (timeout_ms == INFINITE) {
            result = mq_send(queue->queue(), data, size, priority);
        } else {
            // A time-out of 0 gives a deadline of now: the message goes in if there is room, and a
            // full queue fails at once.
            const timespec at = deadline(timeout_ms);
            result = mq_timedsend(queue->queue(), data, size, priority, &at);
        }
        if (result == 0)
            return TRUE;
        // A signal that interrupts the wait is no failure, so the send is tried again.
        if (errno != EINTR)
            return fail(error_of(errno));
    }
}

BOOL ReadMsgQueue(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD bytes_read, DWORD timeout_ms, DWORD* flags) {
    // Cleared before any check, so that a failed read reports 0 bytes.
    if (bytes_read)
        *bytes_read = 0;
    const auto queue = handle_get_as<QueueObject>(handle);
    if (!queue)
        return fail(ERROR_INVALID_HANDLE);
    if (!queue->reader())
        return fail(ERROR_ACCESS_DENIED);
    if (!buffer || !bytes_read)
        return fail(ERROR_INVALID_PARAMETER);
    // The host refuses a receive buffer smaller than the queue's message size, however short the
    // message is. Receiving into a buffer of that size lets the caller pass a smaller one.
    std::vector<char> message(static_cast<std::size_t>(queue->message_size()));
    unsigned priority = 0;
    ssize_t got = -1;
    for (;;) {
        if (timeout_ms == INFINITE) {
            got = mq_receive(queue->queue(), message.data(), message.size(), &priority);
        } else {
            const timespec at = deadline(timeout_ms);
            got = mq_timedreceive(queue->queue(), message.data(), message.size(), &priority, &at);
        }
        if (got >= 0 || errno != EINTR)
            break;
    }
    if (got < 0)
        return fail(error_of(errno));
    // The message has already left the queue by now. A message of 100 bytes read with a size of 64
    // is gone, and bytes_read stays 0.
    if (static_cast<DWORD>(got) > size)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::copy(message.begin(), message.begin() + got, static_cast<char*>(buffer));
    *bytes_read = static_cast<DWORD>(got);
    if (flags)
        *flags = priority ? MSGQUEUE_MSGALERT : 0;
    return TRUE;
}

BOOL CloseMsgQueue(HANDLE handle) {
    // The type is checked first, so that a handle of another kind is refused and stays open.
    if (!handle_get_as<QueueObject>(handle) || !handle_remove(handle))
        return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

BOOL GetMsgQueueInfo(HANDLE handle, MSGQUEUEINFO* info) {
    const auto queue = handle_get_as<QueueObject>(handle);
    if (!queue)
        return fail(ERROR_INVALID_HANDLE);
    if (!info || info->dwSize < sizeof(MSGQUEUEINFO))
        return fail(ERROR_INVALID_PARAMETER);
    mq_attr attributes{};
    if (mq_getattr(queue->queue(), &attributes) != 0)
        return fail(error_of(errno));
    info->dwFlags = 0;
    info->dwMaxMessages = static_cast<DWORD>(attributes.mq_maxmsg);
    info->cbMaxMessage = static_cast<DWORD>(attributes.mq_msgsize);
    info->dwCurrentMessages = static_cast<DWORD>(attributes.mq_curmsgs);
    info->dwMaxQueueMessages = static_cast<DWORD>(attributes.mq_maxmsg);
    // The marks tell presence and not a number, so 1 stands for one or more readers. The writer
    // field below speaks for this handle alone.
    info->wNumReaders = queue->has_reader() ? 1 : 0;
    info->wNumWriters = queue->reader() ? 0 : 1;
    return TRUE;
}

std::u16string msgqueue_name(HANDLE handle) {
    const auto queue = handle_get_as<QueueObject>(handle);
    return queue ? queue->name() : std::u16string();
}

void msgqueue_remove_device_queues() {
    const std::filesystem::path dir = std::filesystem::path(device_root()) / ".system" / "queues";
    std::error_code error;
    // With the error code a missing directory gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::ifstream in(entry.path());
        std::string host_name;
        // A lock file may be empty if its name could not be written, so a line without the
        // expected beginning is passed over.
        if (std::getline(in, host_name) && host_name.rfind("/orv-", 0) == 0)
            mq_unlink(host_name.c_str());
    }
}
