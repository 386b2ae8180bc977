// Named mutexes: an exclusive flock on a lock file in .system/locks holds the mutex across
// processes; the file holds the owner's process id while it is owned, so that the next owner can
// tell that the last one ended without releasing it (abandoned). A release writes FREE_MARK over
// the first byte instead of emptying the file: truncating costs a file system transaction on
// every take and release. An empty file is free too.
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/device.h"
#include "platform/handle_table.h"
#include "platform/host_locks.h"
#include "platform/kernel.h"

namespace {

constexpr char FREE_MARK = '-';

// The owner's process id in a fixed width, so that it covers any shorter one written before.
std::string owner_mark() {
    std::string pid = std::to_string(getpid());
    return std::string(pid.size() < 10 ? 10 - pid.size() : 0, ' ') + pid + "\n";
}

// What every handle of one mutex in this process shares.
struct MutexState {
    std::mutex guard;
    int fd = -1;  // -1: an unnamed mutex of this process only
    DWORD owner = 0;
    LONG count = 0;
    std::string key;

    ~MutexState() {
        if (fd >= 0)
            close(fd);  // an owned mutex is left abandoned
    }
};

std::mutex g_states_mutex;
std::map<std::string, std::weak_ptr<MutexState>> g_states;

class MutexObject : public KernelObject {
public:
    explicit MutexObject(std::shared_ptr<MutexState> state) : state_(std::move(state)) {}

    DWORD try_wait() override {
        std::lock_guard<std::mutex> lock(state_->guard);
        const DWORD me = GetCurrentThreadId();
        if (state_->owner == me) {
            ++state_->count;
            return WAIT_OBJECT_0;
        }
        if (state_->owner != 0)
            return WAIT_TIMEOUT;
        bool abandoned = false;
        if (state_->fd >= 0) {
            if (flock(state_->fd, LOCK_EX | LOCK_NB) != 0)
                return WAIT_TIMEOUT;
            char mark = FREE_MARK;
            abandoned = pread(state_->fd, &mark, 1, 0) == 1 && mark != FREE_MARK;
            const std::string pid = owner_mark();
            if (pwrite(state_->fd, pid.data(), pid.size(), 0) < 0) {
                // The mark is only for telling abandonment; ownership holds without it.
            }
        }
        state_->owner = me;
        state_->count = 1;
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    bool signalled() const override {
        std::lock_guard<std::mutex> lock(state_->guard);
        if (state_->owner != 0)
            return state_->owner == GetCurrentThreadId();
        if (state_->fd < 0)
            return true;
        if (flock(state_->fd, LOCK_EX | LOCK_NB) != 0)
            return false;
        flock(state_->fd, LOCK_UN);
        return true;
    }

    // A mutex taken abandoned and given back stays abandoned for the next owner: its owner mark
    // is kept.
    void give_back(DWORD taken) override { release(taken == WAIT_ABANDONED); }

    bool release(bool keep_mark = false) {
        std::lock_guard<std::mutex> lock(state_->guard);
        if (state_->owner != GetCurrentThreadId())
            return false;
        if (--state_->count == 0) {
            state_->owner = 0;
            if (state_->fd >= 0) {
                if (!keep_mark && pwrite(state_->fd, &FREE_MARK, 1, 0) != 1) {
                    // A stale mark only makes the next owner see an abandoned mutex.
                }
                flock(state_->fd, LOCK_UN);
            }
        }
        return true;
    }

private:
    std::shared_ptr<MutexState> state_;
};

// The shared state of a named mutex, opened on first use in this process.
std::shared_ptr<MutexState> named_state(const std::u16string& name, bool& existed) {
    const std::string path = device_system_subdir("locks") + "/" + lock_file_name(name);
    std::lock_guard<std::mutex> lock(g_states_mutex);
    if (auto state = g_states[path].lock()) {
        existed = true;
        return state;
    }
    auto state = std::make_shared<MutexState>();
    state->key = path;
    state->fd = open_lock_file(path);
    if (state->fd < 0)
        return nullptr;
    existed = presence_elsewhere(state->fd, 0);
    mark_presence(state->fd, 0);
    g_states[path] = state;
    return state;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name) {
    bool existed = false;
    std::shared_ptr<MutexState> state;
    if (name && *name) {
        state = named_state(name, existed);
        if (!state) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    } else {
        state = std::make_shared<MutexState>();
    }
    auto object = std::make_shared<MutexObject>(state);
    if (initial_owner && !existed)
        object->try_wait();
    const HANDLE handle = handle_add(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
    const auto object = handle_get_as<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
