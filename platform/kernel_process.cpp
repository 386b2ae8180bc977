// Processes: device programs started with posix_spawn, watched through pidfds and reaped as soon
// as they end.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/handle_table.h"
#include "platform/kernel.h"
#include "platform/utf8.h"

// Starts device programs, and reports, ends and names processes through handles. CreateProcessW
// turns the device path into a host path, spawns it and wraps the pid and its pidfd in a
// ProcessObject; OpenProcess wraps an existing pid the same way but not as a child. Waits poll the
// pidfd, while exit codes come from waitpid, which works for children alone. A child whose last
// handle goes while it runs moves to g_orphans, and the next CreateProcessW collects it if it has
// ended.
extern char** environ;

namespace {

// Functions taking a process handle compare with this value before they look in the handle table.
constexpr HANDLE CURRENT_PROCESS = 0x00000042;

// Called by number, without a library wrapper; gives -1 on failure. The descriptor keeps referring
// to this process even if its pid is later reused.
int pidfd_open(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// What is known of one process: its pidfd (readable once it has ended, reaped or not) and, for a
// child of this process, the exit code kept once it has been reaped.
class ProcessState {
public:
    ProcessState(pid_t pid, int pidfd, bool child) : pid_(pid), pidfd_(pidfd), child_(child) {}
    ~ProcessState() { close(pidfd_); }
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    pid_t pid() const { return pid_; }
    int pidfd() const { return pidfd_; }

    bool ended() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_locked();
    }

    // Collects an ended child's status; true once it has been reaped (by this call or earlier).
    // Every waitpid on the child goes through here, so that its pid is never waited on again
    // after it may have been reused.
    bool reap() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reap_locked();
    }

    // STILL_ACTIVE while running; the exit code once ended (0 for a process that is no child).
    DWORD exit_code() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_locked() ? code_ : STILL_ACTIVE;
    }

    bool terminate(UINT code) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (reaped_)
            return false;
        terminated_ = true;
        terminate_code_ = code;
        // Signals through the pidfd rather than the pid, so a reused pid cannot be hit.
        return syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) == 0;
    }

private:
    // An ended child is collected as soon as its end is seen, so that whoever saw the end never
    // finds it lingering as a zombie.
    bool ended_locked() {
        if (reaped_)
            return true;
        pollfd watch{pidfd_, POLLIN, 0};
        if (poll(&watch, 1, 0) != 1)
            return false;
        reap_locked();
        return true;
    }

    bool reap_locked() {
        if (reaped_ || !child_)
            return reaped_;
        int status = 0;
        pid_t got = 0;
        do
            got = waitpid(pid_, &status, WNOHANG);
        while (got < 0 && errno == EINTR);
        if (got == 0)
            return false;
        // Another part of the process may have collected it (got < 0): it has ended all the same.
        reaped_ = true;
        if (got < 0)
            code_ = terminated_ ? terminate_code_ : 0;
        else if (terminated_)
            code_ = terminate_code_;
        else if (WIFEXITED(status))
            code_ = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            code_ = 128u + static_cast<DWORD>(WTERMSIG(status));
        return true;
    }

    std::mutex mutex_;
    pid_t pid_;
    int pidfd_;
    bool child_;
    bool reaped_ = false;
    bool terminated_ = false;
    UINT terminate_code_ = 0;
    DWORD code_ = 0;
};

// Reaps every child of this process as soon as it ends, whether or not a handle to it is still
// open, so that none stays a zombie; a handle still open reads the kept exit code. One thread
// waits on the pidfds of the running children and on an eventfd that announces a new one.
class ChildReaper {
public:
    static ChildReaper& instance() {
        // Never destroyed: its thread runs until the process ends, past static destruction.
        static ChildReaper* reaper = new ChildReaper;
        return *reaper;
    }

    // When no thread can be started, the child is reaped only once its exit code is read.
    void watch(std::shared_ptr<ProcessState> child) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!start_locked())
            return;
        children_.push_back(std::move(child));
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
    }

private:
    bool start_locked() {
        if (wake_ >= 0)
            return true;
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0)
            return false;
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            close(wake_);
            wake_ = -1;
            return false;
        }
        return true;
    }

    [[noreturn]] void run() {
        for (;;) {
            std::vector<pollfd> watches{{wake_, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (const auto& child : children_)
                    watches.push_back({child->pidfd(), POLLIN, 0});
            }
            if (poll(watches.data(), watches.size(), -1) < 0)
                continue;
            std::uint64_t count = 0;
            while (read(wake_, &count, sizeof count) > 0) {
            }
            std::lock_guard<std::mutex> lock(mutex_);
            std::erase_if(children_, [](const auto& child) { return child->reap(); });
        }
    }

    std::mutex mutex_;
    int wake_ = -1;
    std::vector<std::shared_ptr<ProcessState>> children_;
};

class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(std::shared_ptr<ProcessState> state) : state_(std::move(state)) {}

    int wait_descriptor() const override { return state_->pidfd(); }
    DWORD try_wait() override { return signalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
    bool signalled() const override { return state_->ended(); }

    DWORD exit_code() { return state_->exit_code(); }
    bool terminate(UINT code) { return state_->terminate(code); }
    pid_t pid() const { return state_->pid(); }

private:
    std::shared_ptr<ProcessState> state_;
};

bool is_space(char16_t c) { return c == u' ' || c == u'\t'; }

// Splits "program rest" (the program possibly quoted) when no application is given.
void split_command_line(const std::u16string& line, std::u16string& program, std::u16string& rest) {
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i]))
        ++i;
    // The line "\My App\a.exe" -x 1, with its quotes, gives the program \My App\a.exe and the rest
    // -x 1. Without a closing quote, everything after the opening one is the program and the rest
    // is empty.
    if (i < line.size() && line[i] == u'"') {
        const std::size_t end = line.find(u'"', i + 1);
        program = line.substr(i + 1, end == std::u16string::npos ? std::u16string::npos : end - i - 1);
        i = end == std::u16string::npos ? line.size() : end + 1;
    } else {
        const std::size_t start = i;
        while (i < line.size() && !is_space(line[i]))
            ++i;
        program = line.substr(start, i - start);
    }
    while (i < line.size() && is_space(line[i]))
        ++i;
    rest = line.substr(i);
}

// The environment of a child: ours, with this device's root.
std::vector<std::string> child_environment() {
    std::vector<std::string> entries;
    // Drops an inherited entry so that the child does not see the name twice. The 19 characters
    // compared include the equals sign, so longer names with the same start are kept.
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, "ORVANE_DEVICE_ROOT=", 19) != 0)
            entries.emplace_back(*entry);
    entries.push_back("ORVANE_DEVICE_ROOT=" + device_root());
    return entries;
}

// Lets a BOOL function set the error and return in one statement.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

HANDLE GetCurrentProcess() { return CURRENT_PROCESS; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// The system-wide thread id. In the main thread it equals the process id.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                    LPVOID, LPCWSTR, STARTUPINFOW*, PROCESS_INFORMATION* information) {
    std::u16string program = application ? application : u"";
    std::u16string arguments = command_line ? command_line : u"";
    if (!application)
        split_command_line(std::u16string(arguments), program, arguments);
    if (program.empty())
        return fail(ERROR_INVALID_PARAMETER);
    const std::string host = device_to_host_path(program);
    if (host.empty() || access(host.c_str(), F_OK) != 0)
        return fail(ERROR_FILE_NOT_FOUND);
    if (access(host.c_str(), X_OK) != 0)
        return fail(ERROR_BAD_EXE_FORMAT);

    std::string argument = to_utf8(arguments);
    std::string path = host;
    char* argv[] = {path.data(), argument.data(), nullptr};
    std::vector<std::string> environment = child_environment();
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return fail(ERROR_BAD_EXE_FORMAT);
    const int pidfd = pidfd_open(pid);
    if (pidfd < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    auto state = std::make_shared<ProcessState>(pid, pidfd, true);
    ChildReaper::instance().watch(state);
    auto process = std::make_shared<ProcessObject>(std::move(state));
    const HANDLE process_handle = handle_add(process);
    const HANDLE thread_handle = handle_add(process);
    if (information) {
        information->hProcess = process_handle;
        information->hThread = thread_handle;
        information->dwProcessId = static_cast<DWORD>(pid);
        information->dwThreadId = static_cast<DWORD>(pid);
    } else {
        CloseHandle(process_handle);
        CloseHandle(thread_handle);
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
    if (!exit_code)
        return fail(ERROR_INVALID_PARAMETER);
    if (process == CURRENT_PROCESS) {
        *exit_code = STILL_ACTIVE;
        return TRUE;
    }
    const auto object = handle_get_as<ProcessObject>(process);
    if (!object)
        return fail(ERROR_INVALID_HANDLE);
    *exit_code = object->exit_code();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
    // Skips destructors and atexit handlers, which std::exit in ExitProcess runs.
    if (process == CURRENT_PROCESS)
        _exit(static_cast<int>(exit_code));
    const auto object = handle_get_as<ProcessObject>(process);
    if (!object)
        return fail(ERROR_INVALID_HANDLE);
    return object->terminate(exit_code) ? TRUE : fail(ERROR_ACCESS_DENIED);
}

HANDLE OpenProcess(DWORD, BOOL, DWORD process_id) {
    const auto pid = static_cast<pid_t>(process_id);
    if (pid <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int pidfd = pidfd_open(pid);
    if (pidfd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return handle_add(std::make_shared<ProcessObject>(std::make_shared<ProcessState>(pid, pidfd, false)));
}

DWORD GetProcessId(HANDLE process) {
    if (process == CURRENT_PROCESS)
        return GetCurrentProcessId();
    const auto object = handle_get_as<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(object->pid());
}

// The device path of a process's program, for GetModuleFileNameW.
std::u16string process_module_path(HANDLE process) {
    if (process == CURRENT_PROCESS)
        return device_module_path();
    const auto object = handle_get_as<ProcessObject>(process);
    // An ended process's pid may already name another one.
    if (!object || object->signalled())
        return {};
    char buffer[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(object->pid()) + "/exe";
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return host_to_device_path(std::string(buffer, static_cast<std::size_t>(length)));
}
