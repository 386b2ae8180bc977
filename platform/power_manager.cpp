// The power manager over files in .system/power: "state" and "unattended" hold one word each and
// are replaced whole under the flock of "lock"; every registration is a file in "notify" holding
// its flags and queue name, with the registering handle's presence mark on it, so that the
// registration of a process that ended is seen as dead and dropped.
#include "platform/power_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/handle_table.h"
#include "platform/host_locks.h"
#include "platform/kernel.h"
#include "platform/msgqueue.h"
#include "platform/utf8.h"

namespace {

// Registering marks this slot and broadcasting tests it, so both must use the same number.
constexpr long SLOT_REGISTRANT = 0;
// A registration file holds eight hex digits, a line end and a queue name of bounded length.
constexpr std::size_t MAX_REGISTRATION_BYTES = 4096;
constexpr DWORD BROADCAST_QUEUE_BYTES = 274;
// Finished registrations begin with the digits of a process id, so none of them can match this
// prefix.
constexpr const char* TEMP_PREFIX = "tmp-";

std::string power_dir() { return device_system_subdir("power"); }

std::string notify_dir() {
    // A failure here is left to show up later, when the open or the directory listing in this
    // folder fails.
    const std::string dir = power_dir() + "/notify";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

// The whole of a small file; false when it cannot be read or is larger than limit.
bool read_small_file(int fd, std::size_t limit, std::string& out) {
    out.clear();
    char buffer[512];
    for (;;) {
        // Reading at out.size() leaves the descriptor's file position alone and carries on
        // correctly after a short read.
        const ssize_t got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(out.size()));
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        out.append(buffer, static_cast<std::size_t>(got));
        if (out.size() > limit)
            return false;
    }
}

// A missing, unreadable or oversized file gives an empty word, which the callers take as the state
// "on" or as no request.
std::string read_word(const std::string& name) {
    const int fd = open((power_dir() + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    const bool ok = read_small_file(fd, 64, text);
    close(fd);
    if (!ok)
        return {};
    // write_word ends the word with a line end; without this strip "1\n" would not equal "1".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Replaces the file whole: a reader sees the old word or the new one.
bool write_word(const std::string& name, const std::string& word) {
    const std::string path = power_dir() + "/" + name;
    // The process id keeps two processes from writing the same temporary file. It lies beside the
    // target because rename replaces a file in one step only within one file system.
    const std::string temp = path + "." + std::to_string(getpid()) + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = word + "\n";
    // The bytes are forced to the disk before the rename, so the final name does not come to stand
    // for content that was never stored. A short write counts as a failure.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Holds the power lock for one change of state.
class PowerLock {
public:
    PowerLock() : fd_(open_lock_file(power_dir() + "/lock")) {
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    // Closing the descriptor also releases the flock, so the lock lasts exactly as long as the
    // object's scope.
    ~PowerLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same descriptor a second time.
    PowerLock(const PowerLock&) = delete;
    PowerLock& operator=(const PowerLock&) = delete;

private:
    int fd_;
};

// Builds the bytes one by one, so the layout is little-endian on any host. For "on" the name takes
// (2 + 1) * 2 = 6 bytes and the whole record 12 + 6 = 18; for "unattended" it is 12 + 22 = 34,
// well within BROADCAST_QUEUE_BYTES.
std::vector<BYTE> broadcast_record(DWORD flags, const std::u16string& state_name) {
    const DWORD name_bytes = static_cast<DWORD>((state_name.size() + 1) * sizeof(char16_t));
    std::vector<BYTE> record;
    for (DWORD value : {PBT_TRANSITION, flags, name_bytes})
        for (int shift = 0; shift < 32; shift += 8)
            record.push_back(static_cast<BYTE>(value >> shift));
    for (char16_t c : state_name) {
        record.push_back(static_cast<BYTE>(c & 0xFF));
        record.push_back(static_cast<BYTE>(c >> 8));
    }
    record.push_back(0);
    record.push_back(0);
    return record;
}

// Puts the record into one queue without waiting: a full queue or one without a reader loses it.
void deliver(const std::u16string& queue_name, std::vector<BYTE>& record) {
    MSGQUEUEOPTIONS options{};
    options.dwSize = sizeof options;
    options.dwMaxMessages = 10;
    options.cbMaxMessage = BROADCAST_QUEUE_BYTES;
    options.bReadAccess = FALSE;
    const HANDLE queue = CreateMsgQueue(queue_name.c_str(), &options);
    if (!queue)
        return;
    // The result is ignored, so one queue that cannot take the record does not stop the broadcast
    // to the others.
    WriteMsgQueue(queue, record.data(), static_cast<DWORD>(record.size()), 0, 0);
    CloseMsgQueue(queue);
}

// A registration file: "%08x\n" flags, then the queue name in UTF-8.
bool parse_registration(const std::string& text, DWORD& flags, std::u16string& queue_name) {
    // Ten is eight digits, the line end and at least one byte of queue name.
    if (text.size() < 10 || text[8] != '\n')
        return false;
    unsigned long value = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = text[static_cast<std::size_t>(i)];
        // Only lower-case digits are accepted, which is what "%08x" writes. Eight of them fill 32
        // bits exactly, so the cast to DWORD below loses nothing.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    flags = static_cast<DWORD>(value);
    queue_name = from_utf8(text.substr(9));
    return true;
}

// Walks the registration files, drops the dead ones and sends the same record to each live one
// whose flags include PBT_TRANSITION. The other flag bits are not looked at here: a registration
// for POWER_STATE_ON alone receives nothing.
void broadcast(DWORD flags, const char* state_name) {
    std::vector<BYTE> record = broadcast_record(flags, from_utf8(state_name));
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty walk instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(notify_dir(), error)) {
        const std::string name = entry.path().filename().string();
        // A temporary file may not carry its mark yet; testing it would make a registration in
        // progress look dead and delete it.
        if (name.rfind(TEMP_PREFIX, 0) == 0)
            continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string text;
        DWORD wanted = 0;
        std::u16string queue_name;
        // Presence is tested before the contents, so a dead registration is removed even when its
        // text cannot be parsed.
        if (!presence_elsewhere(fd, SLOT_REGISTRANT)) {
            unlink(entry.path().c_str());  // its process ended without stopping the notifications
        } else if (read_small_file(fd, MAX_REGISTRATION_BYTES, text) && parse_registration(text, wanted, queue_name) &&
                   (wanted & PBT_TRANSITION)) {
            deliver(queue_name, record);
        }
        close(fd);
    }
}

// Call with PowerLock held, so that broadcasts go out in the order of the changes. The word is
// stored first: a program woken by the broadcast can already read the new state, and a failed
// write announces nothing. The old state is not compared, so entering the same state again
// broadcasts again.
bool enter_state(PowerState state) {
    if (!write_word("state", power_state_name(state)))
        return false;
    switch (state) {
    case PowerState::On: broadcast(POWER_STATE_ON, "on"); break;
    case PowerState::Unattended: broadcast(POWER_STATE_UNATTENDED, "unattended"); break;
    case PowerState::Suspended: broadcast(POWER_STATE_SUSPEND, "suspended"); break;
    }
    return true;
}

// Owns the registration file and the descriptor its presence mark was placed through. The
// descriptor must stay open as long as the registration is to count as alive.
class NotificationObject : public KernelObject {
public:
    NotificationObject(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~NotificationObject() override {
        // The name goes before the descriptor, so a broadcaster does not find the file listed
        // without its mark.
        unlink(path_.c_str());
        close(fd_);
    }

private:
    int fd_;
    std::string path_;
};

// Tells apart the registrations of one process; the process id in the file name tells apart the
// processes.
std::atomic<unsigned> g_registrations{0};

HANDLE fail(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

// These words are also the stored form that power_state compares against, so a change here must be
// made there too, and in the names enter_state broadcasts.
const char* power_state_name(PowerState state) {
    switch (state) {
    case PowerState::Unattended: return "unattended";
    case PowerState::Suspended: return "suspended";
    case PowerState::On: break;
    }
    return "on";
}

// Needs no lock, since write_word replaces the file whole. Any word other than the two tested, an
// empty one included, means "on", so a device without a state file starts that way.
PowerState power_state() {
    const std::string word = read_word("state");
    if (word == "unattended")
        return PowerState::Unattended;
    if (word == "suspended")
        return PowerState::Suspended;
    return PowerState::On;
}

bool power_unattended_requested() { return read_word("unattended") == "1"; }

bool power_off() {
    // Taken before the request is read, so PowerPolicyNotify cannot change it between the choice
    // of state and its storing.
    PowerLock lock;
    return enter_state(power_unattended_requested() ? PowerState::Unattended : PowerState::Suspended);
}

bool power_on() {
    PowerLock lock;
    return enter_state(PowerState::On);
}

HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags) {
    const std::u16string queue_name = msgqueue_name(queue);
    if (queue_name.empty() || flags == 0)
        return fail(ERROR_INVALID_PARAMETER);
    const std::string id = std::to_string(getpid()) + "-" + std::to_string(g_registrations++);
    const std::string dir = notify_dir();
    const std::string temp = dir + "/" + TEMP_PREFIX + id;
    const std::string path = dir + "/" + id;
    // Truncating clears what an ended process with the same id may have left under this name.
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(ERROR_ACCESS_DENIED);
    // Room for eight digits, the line end and the terminating zero; flags of 1 give "00000001\n".
    char head[10];
    std::snprintf(head, sizeof head, "%08x\n", static_cast<unsigned>(flags));
    const std::string text = std::string(head) + to_utf8(queue_name);
    // The mark is placed before the file gets its name, so no broadcaster sees it unmarked.
    const bool ready = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       mark_presence(fd, SLOT_REGISTRANT) && rename(temp.c_str(), path.c_str()) == 0;
    if (!ready) {
        unlink(temp.c_str());
        close(fd);
        return fail(ERROR_ACCESS_DENIED);
    }
    SetLastError(ERROR_SUCCESS);
    // From here the object owns the descriptor and the file, and its destructor cleans up both.
    return handle_add(std::make_shared<NotificationObject>(fd, path));
}

BOOL StopPowerNotifications(HANDLE notifications) {
    // The type is checked before the removal, so a handle of another kind is refused and stays
    // open. Once the object is released, its destructor deletes the registration file.
    if (!handle_get_as<NotificationObject>(notifications) || !handle_remove(notifications)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PowerPolicyNotify(DWORD message, DWORD data) {
    if (message != PPN_UNATTENDEDMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Covers both the request and the state change that may follow. That is why enter_state is
    // called below and not power_off, which would wait for this same lock.
    PowerLock lock;
    // Any data other than 0 counts as a request. The word is not tied to the calling process and
    // stays after it ends.
    if (!write_word("unattended", data ? "1" : "0")) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    // Releasing the request while the state is "on" or "suspended" changes only the stored word
    // and broadcasts nothing.
    if (!data && power_state() == PowerState::Unattended && !enter_state(PowerState::Suspended)) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}
