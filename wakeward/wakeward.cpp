#include "wakeward/wakeward.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/message_queue.h"
#include "foundation/paths.h"
#include "framework/app/application.h"
#include "framework/app/application_core.h"
#include "platform/kernel.h"
#include "platform/power_manager.h"
#include "platform/window/window.h"
#include "wakeward/foreground_task_closer.h"
#include "wakeward/gesture_hook.h"
#include "wakeward/read_queue.h"

namespace {

constexpr const char16_t* APPLICATION_NAME = u"Brisavel";
// The loop waits again after each time-out: as good as waiting without end, and never stuck.
constexpr DWORD LOOP_WAIT_MS = 1000;
// wait_handles_ keeps the queue at index 0 and the watched process, if there is one, at index 1.
constexpr DWORD WATCHED_PROCESS = WAIT_OBJECT_0 + 1;

const std::u16string cmd_lock = u"lock";
const std::u16string cmd_lockup = u"lockup";
const std::u16string cmd_run = u"run";
const std::u16string cmd_lockoff = u"lockoff";
const std::u16string cmd_runsplash = u"runsplash";
const std::u16string app_exe_path = u"%app_path%/Brisavel.exe";

void unattended_mode(bool on) { PowerPolicyNotify(PPN_UNATTENDEDMODE, on ? 1 : 0); }

// A shell window on the display: while one runs, the lock state it reported holds.
bool shell_window_runs() {
    const std::u16string shell_class = window_class_for(APPLICATION_NAME);
    return FindWindowW(shell_class.c_str(), nullptr) != 0;
}

// The codes whose handling depends on the lock state.
bool reads_lock_state(BYTE code) {
    return code == MESSAGE_RUN || code == MESSAGE_RUNLOCK || code == MESSAGE_RUNTOUCH || code == MESSAGE_RUNLOCKUP;
}

void log_tick(const char* text) { log() << std::to_string(GetTickCount()) << text; }

// Opens the queue for this one message. If it can't be created, the code is dropped and the caller
// isn't told.
void send_code(BYTE code) {
    WriteQueue queue(LOCK_QUEUE_NAME);
    if (queue.create())
        queue.write_message(code);
}

// The log lines of one launch, around the hand-over and the start.
struct LaunchLines {
    // The brace lists in dispatch() and the two helpers below fill these fields by position, so
    // their order matters.
    std::vector<std::string> before;
    bool file_path = false;
    // Written only when the word wasn't handed over, whether or not CreateProcessW succeeded.
    std::string after_start;
    std::vector<std::string> after;
    bool null_without_start = false;
};

LaunchLines acted_lines(const std::string& name) {
    return {{name + "\n"}, false, name + " CreateProcess\n", {}, false};
}

// The start line is in after as well, so a hand-over logs it once and a CreateProcessW attempt
// twice.
LaunchLines locked_lines(const std::string& name) {
    const std::string start = name + " lock CreateProcess\n";
    return {{name + "\n"}, false, start, {start}, false};
}

class InstanceMutex {
public:
    InstanceMutex() : handle_(CreateMutexW(nullptr, FALSE, WAKEWARD_INSTANCE_MUTEX)) {
        if (!handle_)
            return;
        const DWORD taken = WaitForSingleObject(handle_, 0);
        // An abandoned mutex counts as taken: its last owner ended without releasing it, and the
        // wait has still given it to this thread.
        owned_ = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
    }
    ~InstanceMutex() {
        // Only the owning thread may release a mutex, whereas the handle needs closing even when
        // the wait failed.
        if (owned_)
            ReleaseMutex(handle_);
        if (handle_)
            CloseHandle(handle_);
    }
    InstanceMutex(const InstanceMutex&) = delete;
    InstanceMutex& operator=(const InstanceMutex&) = delete;

    bool owned() const { return owned_; }

private:
    HANDLE handle_;
    bool owned_ = false;
};

class MainLoop {
public:
    explicit MainLoop(PowerReadQueue& queue) : queue_(queue) {}
    ~MainLoop() { forget_process(); }
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Until MESSAGE_EXIT.
    void run();

private:
    // False on MESSAGE_EXIT.
    bool dispatch(BYTE code);
    void launch_main_program(const std::u16string& word, const LaunchLines& lines);
    void watch(const PROCESS_INFORMATION& started);
    void process_ended();
    void forget_process();

    // Must be created before run() takes its handle, and must outlive the loop.
    PowerReadQueue& queue_;
    std::vector<HANDLE> wait_handles_;
    HANDLE process_ = 0;
    bool started_any_ = false;
    bool locked_ = false;
    std::unique_ptr<ForegroundTaskCloser> closer_;
    std::unique_ptr<GestureHook> hook_;
};

void MainLoop::run() {
    wait_handles_ = {queue_.handle()};
    unattended_mode(true);
    closer_ = std::make_unique<ForegroundTaskCloser>();
    hook_ = std::make_unique<GestureHook>();
    locked_ = false;
    for (;;) {
        const DWORD result =
            WaitForMultipleObjects(static_cast<DWORD>(wait_handles_.size()), wait_handles_.data(), FALSE, LOOP_WAIT_MS);
        // If both handles are signalled, the wait reports the lower index, so a queued message
        // goes before the process's end. A time-out matches neither branch and simply waits again.
        if (result == WATCHED_PROCESS && wait_handles_.size() > 1) {
            process_ended();
        } else if (result == WAIT_OBJECT_0) {
            const BYTE code = queue_.read_message();
            // Codes outside the known range are ignored, and only MESSAGE_EXIT makes dispatch()
            // return false.
            if (code >= MESSAGE_EXIT && code <= MESSAGE_TOUCHCLOSE && !dispatch(code))
                break;
        }
    }
    GestureHook::unhook();
    hook_.reset();
    closer_.reset();
    wait_handles_.clear();
}

bool MainLoop::dispatch(BYTE code) {
    // A shell that was not started from here can die locked without telling: its lock state is
    // stale, and the power button would be dead until something else started a shell.
    const bool stale = locked_ && reads_lock_state(code) && !shell_window_runs();
    if (stale) {
        log() << "locked without a shell window: unlocked\n";
        locked_ = false;
    }
    switch (code) {
    case MESSAGE_EXIT: log() << "MESSAGE_EXIT\n"; return false;
    case MESSAGE_RUN:
        if (locked_)
            launch_main_program(cmd_lockoff, locked_lines("MESSAGE_RUN"));
        else
            launch_main_program(cmd_runsplash, {{"MESSAGE_RUN\n"},
                                                true,
                                                "MESSAGE_RUN CreateProcess\n",
                                                {"Application::show_running_instance_close_bracket\n"},
                                                true});
        break;
    case MESSAGE_RUNLOCK:
        if (!locked_)
            launch_main_program(cmd_lock, acted_lines("MESSAGE_RUNLOCK"));
        break;
    case MESSAGE_RUNLOCKDONE:
        log() << "MESSAGE_RUNLOCKDONE\n";
        locked_ = true;
        unattended_mode(false);
        break;
    case MESSAGE_RUNLOCKEXIT:
        log() << "MESSAGE_RUNLOCKEXIT\n";
        locked_ = false;
        break;
    case MESSAGE_RUNTOUCH:
        if (locked_)
            launch_main_program(cmd_lockoff, locked_lines("MESSAGE_RUNTOUCH"));
        else
            launch_main_program(
                cmd_run,
                {{"MESSAGE_RUNTOUCH\n", "MESSAGE_RUNTOUCH\n"}, false, "MESSAGE_RUNTOUCH CreateProcess\n", {}, false});
        break;
    case MESSAGE_RUNLOCKUP:
        if (locked_)
            launch_main_program(cmd_lockup, acted_lines("MESSAGE_RUNLOCKUP"));
        else if (stale)  // the phone goes to sleep with no lock panel: a new shell brings it up
            launch_main_program(cmd_lock, acted_lines("MESSAGE_RUNLOCKUP"));
        break;
    case MESSAGE_TOUCHCLOSE: closer_->close_foreground(); break;
    default: break;
    }
    return true;
}

// Offers the word to a running instance first, and only if that returns false starts the program,
// with the word as its whole command line.
void MainLoop::launch_main_program(const std::u16string& word, const LaunchLines& lines) {
    for (const std::string& line : lines.before)
        log() << line;
    if (!Application::show_running_instance_open_bracket(word, APPLICATION_NAME)) {
        const std::u16string path = expand_path(app_exe_path);
        if (lines.file_path)
            log() << "FilePath = " << path << "\n";
        // CreateProcessW may write into its command line buffer, so it gets a modifiable copy of
        // the const word.
        std::u16string command_line = word;
        PROCESS_INFORMATION started{};
        const BOOL ok = CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                       nullptr, &started);
        log() << lines.after_start;
        if (ok)
            watch(started);
    }
    // Reached after a hand-over, a start and a failed start alike, so the opening bracket call
    // above is followed by the closing one in each case.
    unattended_mode(true);
    Application::show_running_instance_close_bracket();
    for (const std::string& line : lines.after)
        log() << line;
    if (lines.null_without_start && !started_any_)
        log() << "NULL\n";
}

// The newest start is the one watched: its handle replaces the one before, which is closed.
void MainLoop::watch(const PROCESS_INFORMATION& started) {
    CloseHandle(started.hThread);
    started_any_ = true;
    // Has to come before the push_back: it cuts the list down to the queue, so the new handle
    // lands at index 1, where run() expects it.
    forget_process();
    process_ = started.hProcess;
    wait_handles_.push_back(process_);
}

// A process handle stays signalled once the process has ended. Left in the list, it would make the
// waits return at once instead of blocking.
void MainLoop::process_ended() {
    log() << "PROCESS EXIT\n";
    locked_ = false;
    forget_process();
    unattended_mode(true);
}

void MainLoop::forget_process() {
    if (!process_)
        return;
    CloseHandle(process_);
    process_ = 0;
    // The destructor can get here after run() has emptied the list; without the size check,
    // resize(1) would then add a null handle.
    if (wait_handles_.size() > 1)
        wait_handles_.resize(1);
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    const std::u16string line = command_line ? command_line : u"";
    log_tick("WinMain 0\n");
    // Tested before the mutex is tried, so a start with "kill" can't become the background program
    // itself. The match is exact.
    if (line == u"kill") {
        send_code(MESSAGE_EXIT);
        return 0;
    }
    // Only the holder of the instance mutex reads the queue; every other start hands its
    // request on, whether or not a reader takes it yet.
    const InstanceMutex instance;
    if (!instance.owned()) {
        send_code(MESSAGE_RUN);
        log() << "PowerReadQueue create complite done\n";
        return 0;
    }
    log() << "PowerReadQueue create complite done\n";
    PowerReadQueue queue(LOCK_QUEUE_NAME);
    log() << "PowerReadQueue run\n";
    if (!queue.create()) {
        log() << "PowerReadQueue create complite\n";
        send_code(MESSAGE_RUN);
        log() << "PowerReadQueue create complite done\n";
        return 0;
    }
    log_tick("WinMain 1\n");
    // Locals are destroyed in reverse order, loop first, then queue, then mutex, so the mutex is
    // still held while the queue goes.
    MainLoop loop(queue);
    loop.run();
    queue.stop_notifications();
    return 0;
}
