// Processes: device programs started with posix_spawn, watched through pidfds.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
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

// Children whose handles were closed while they ran: reaped later, so that none stays a zombie.
std::mutex g_orphans_mutex;
// Guarded by g_orphans_mutex.
std::vector<pid_t> g_orphans;

void reap_orphans() {
    std::lock_guard<std::mutex> lock(g_orphans_mutex);
    // waitpid gives 0 while the child runs, which keeps it listed. The pid means it was reaped
    // just now and -1 that there is nothing to wait for; both drop it.
    std::erase_if(g_orphans, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

class ProcessObject : public KernelObject {
public:
    ProcessObject(pid_t pid, int pidfd, bool child) : pid_(pid), pidfd_(pidfd), child_(child) {}

    ~ProcessObject() override {
        // This waitpid reaps a child that has already ended; a result of 0 means it still runs and
        // has to be collected later.
        if (child_ && !reaped_ && waitpid(pid_, nullptr, WNOHANG) == 0) {
            std::lock_guard<std::mutex> lock(g_orphans_mutex);
            g_orphans.push_back(pid_);
        }
        close(pidfd_);
    }

    int wait_descriptor() const override { return pidfd_; }
    DWORD try_wait() override { return signalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }

    bool signalled() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (reaped_)
            return true;
        // A pidfd becomes readable when its process ends, also for a process that is not our
        // child. The zero timeout makes this a test, not a wait.
        pollfd watch{pidfd_, POLLIN, 0};
        return poll(&watch, 1, 0) == 1;
    }

    // STILL_ACTIVE while running; the exit code once ended.
    DWORD exit_code() {
        // Must come before the lock below: signalled takes mutex_ itself, and std::mutex is not
        // recursive.
        if (!signalled())
            return STILL_ACTIVE;
        std::lock_guard<std::mutex> lock(mutex_);
        // A child can be reaped once, so later calls answer from code_. For a process that is not
        // a child code_ stays 0.
        if (!child_ || reaped_)
            return code_;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            // A process killed by terminate(3) reads 3 here; by its signal alone it would read 128
            // + 9 = 137. An ordinary exit status is 0 to 255, so it cannot be mistaken for
            // STILL_ACTIVE.
            if (terminated_)
                code_ = terminate_code_;
            else if (WIFEXITED(status))
                code_ = static_cast<DWORD>(WEXITSTATUS(status));
            else if (WIFSIGNALED(status))
                code_ = 128u + static_cast<DWORD>(WTERMSIG(status));
        }
        return code_;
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

    pid_t pid() const { return pid_; }

private:
    mutable std::mutex mutex_;
    pid_t pid_;
    int pidfd_;
    bool child_;
    bool reaped_ = false;
    bool terminated_ = false;
    UINT terminate_code_ = 0;
    DWORD code_ = 0;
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
    reap_orphans();
    std::u16string program = application ? application : u"";
    std::u16string arguments = command_line ? command_line : u"";
    // Passes a copy, because the function writes to arguments while it still reads the line.
    if (!application)
        split_command_line(std::u16string(arguments), program, arguments);
    if (program.empty())
        return fail(ERROR_INVALID_PARAMETER);
    const std::string host = device_to_host_path(program);
    // Two checks tell a missing file from one that exists but may not be executed.
    if (host.empty() || access(host.c_str(), F_OK) != 0)
        return fail(ERROR_FILE_NOT_FOUND);
    if (access(host.c_str(), X_OK) != 0)
        return fail(ERROR_BAD_EXE_FORMAT);

    // argv and envp hold bare pointers into these strings, so the strings must live, unchanged,
    // until posix_spawn returns.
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
    // Without a pidfd the child could not be watched, so it is killed and reaped before the call
    // reports failure.
    if (pidfd < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    auto process = std::make_shared<ProcessObject>(pid, pidfd, true);
    const HANDLE process_handle = handle_add(process);
    // Both handles share one object, so they are signalled together and the object lives until
    // both are closed.
    const HANDLE thread_handle = handle_add(process);
    if (information) {
        information->hProcess = process_handle;
        information->hThread = thread_handle;
        information->dwProcessId = static_cast<DWORD>(pid);
        // On Linux a process's first thread has the process id as its thread id.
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

void ExitProcess(UINT exit_code) { std::exit(static_cast<int>(exit_code)); }

HANDLE OpenProcess(DWORD, BOOL, DWORD process_id) {
    const auto pid = static_cast<pid_t>(process_id);
    // Also catches ids above 0x7FFFFFFF, which turn negative in pid_t.
    if (pid <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int pidfd = pidfd_open(pid);
    if (pidfd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Marked as no child even if this process started it, so this object does not reap it and its
    // exit code reads 0 after the end.
    return handle_add(std::make_shared<ProcessObject>(pid, pidfd, false));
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
    if (!object)
        return {};
    char buffer[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(object->pid()) + "/exe";
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return host_to_device_path(std::string(buffer, static_cast<std::size_t>(length)));
}
