/*
 * Runs a temporary device for the Wakeward tests and reads back what happened on it. Commands are
 * built as text, with paths and arguments quoted by shell_word(), and run by std::system under a
 * time limit that kills a hung program. Programs started in the background are followed by
 * polling: processes are found through /proc, and results are read from the log files under Temp.
 * The destructor ends whatever of the device still runs before the device itself goes. Stylus
 * stands apart and draws pointer strokes on the X display.
 */
#include "wakeward_system.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/msgqueue.h"

namespace {

// The text as one single-quoted shell word.
std::string shell_word(const std::string& text) {
    // A quote cannot stand inside single quotes, so each one closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The status of std::system holds the exit code in its second byte: 256 gives 1, while a negative
// status, a failed start, gives -1.
int exit_code(int status) { return status < 0 ? -1 : (status >> 8) & 0xFF; }

// The longest a program started by a test may run.
constexpr int PROGRAM_SECONDS = 100;

}  // namespace

WakewardSystem::WakewardSystem() : device_(TempDevice::Source::BuildDevice) {
    std::filesystem::copy_file(BRISAVEL_STANDIN_PATH, std::filesystem::path(root()) / SHELL,
                               std::filesystem::copy_options::overwrite_existing);
    devicectl("reg set 'HKEY_CURRENT_USER\\Software\\Orvane' Log dword 1");
}

WakewardSystem::~WakewardSystem() { end_everything(); }

// Asks the running Wakeward to end, then ends by force whatever of the device still runs.
void WakewardSystem::end_everything() {
    if (wakewards() > 0) {
        wakeward("kill");
        wait_until([&] { return wakewards() == 0; }, 5000);
    }
    // Each regular file of the device may be a running program, so each is looked up in /proc. The
    // .system folder, where devicectl's output goes, is passed over.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
        std::error_code error;
        if (!entry.is_regular_file(error))
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), root()).string();
        if (relative.rfind(".system", 0) == 0)
            continue;
        for (int pid : processes(relative))
            kill(pid, SIGKILL);
    }
}

std::string WakewardSystem::environment() const { return "ORVANE_DEVICE_ROOT=" + shell_word(root()) + " "; }

WakewardSystem::Output WakewardSystem::devicectl(const std::string& arguments, const std::string& variables) {
    // The counter gives each run a file of its own, so no output overwrites an earlier one.
    const std::string output = root() + "/.system/devicectl-" + std::to_string(outputs_++) + ".out";
    const std::string command = variables + " timeout -s KILL 30 " + shell_word(DEVICECTL_PATH) + " --root " +
                                shell_word(root()) + " " + arguments + " >" + shell_word(output) + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    return {exit_code(status), whole_file(output)};
}

// An empty command line passes no argument at all, unlike program(), which then passes an empty
// one. In the background the shell returns at once, so the result tells nothing of Wakeward's own
// exit code.
int WakewardSystem::wakeward(const std::string& command_line, bool background, const std::string& variables) {
    std::string command = environment() + variables + " timeout -s KILL " + std::to_string(PROGRAM_SECONDS) + " " +
                          shell_word(root() + "/" + WAKEWARD);
    if (!command_line.empty())
        command += " " + shell_word(command_line);
    command += " >/dev/null 2>&1 </dev/null";
    if (background)
        command += " &";
    return exit_code(std::system(command.c_str()));
}

void WakewardSystem::wakewards_together(int count) {
    // One shell starts them all, with nothing between two starts but the fork.
    const std::string start = "timeout -s KILL " + std::to_string(PROGRAM_SECONDS) + " " +
                              shell_word(root() + "/" + WAKEWARD) + " >/dev/null 2>&1 </dev/null &";
    // The ampersand ending each start also separates it from the next. The paths are quoted
    // already and the loop is quoted again as a whole; the outer shell undoes that second layer.
    std::string loop;
    for (int i = 0; i < count; ++i)
        loop += start + " ";
    std::system((environment() + "sh -c " + shell_word(loop)).c_str());
}

void WakewardSystem::shell(const std::string& command_line, const std::string& variables) {
    program(SHELL, command_line, variables);
}

void WakewardSystem::program(const std::string& relative_path, const std::string& command_line,
                             const std::string& variables) {
    const std::string command = environment() + variables + " timeout -s KILL " + std::to_string(PROGRAM_SECONDS) +
                                " " + shell_word(root() + "/" + relative_path) + " " + shell_word(command_line) +
                                " >/dev/null 2>&1 </dev/null &";
    std::system(command.c_str());
}

bool WakewardSystem::send(int code) {
    // Opens the writing end (the last field is FALSE) of a queue of 10 messages with at most 274
    // bytes each.
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), 0, 10, 274, FALSE};
    const HANDLE queue = CreateMsgQueue(u"Orvane/Brisavel", &options);
    if (!queue)
        return false;
    BYTE byte = static_cast<BYTE>(code);
    const bool written = WriteMsgQueue(queue, &byte, 1, 1000, 0) != FALSE;
    CloseMsgQueue(queue);
    return written;
}

std::vector<int> WakewardSystem::processes(const std::string& relative_path) const {
    std::vector<int> found;
    std::error_code error;
    // The exe links in /proc hold resolved paths, so links in the root must be resolved too; the
    // weak form also accepts a file that does not exist.
    const std::filesystem::path wanted =
        std::filesystem::weakly_canonical(std::filesystem::path(root()) / relative_path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code link_error;
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", link_error);
        if (!link_error && exe == wanted)
            found.push_back(std::stoi(name));
    }
    return found;
}

std::vector<std::string> WakewardSystem::shell_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(std::filesystem::path(root()) / "Temp/brisavel.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string WakewardSystem::wakeward_log() const {
    // Two bytes a character, low byte first, after two leading bytes that are skipped: 41 00 gives
    // A, and a character with a nonzero high byte gives '?'. A half-written last character is left
    // out.
    const std::string bytes = whole_file(root() + "/Temp/Wakeward.exe.txt");
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] ? '?' : bytes[i];
    return text;
}

// Reads the whole log anew at each poll. The result is a position in the converted text, or npos
// on timeout; a later search can start after it.
std::size_t WakewardSystem::wait_for_log(const std::string& text, std::size_t from, int timeout_ms) const {
    std::size_t at = std::string::npos;
    wait_until([&] { return (at = wakeward_log().find(text, from)) != std::string::npos; }, timeout_ms);
    return at;
}

int WakewardSystem::wait_for_shell_line(const std::string& line, int from, int timeout_ms) const {
    int at = -1;
    wait_until(
        [&] {
            const std::vector<std::string> lines = shell_lines();
            for (int i = from; i < static_cast<int>(lines.size()); ++i)
                if (lines[static_cast<std::size_t>(i)] == line) {
                    at = i;
                    return true;
                }
            return false;
        },
        timeout_ms);
    return at;
}

Stylus::Stylus() { display_ = XOpenDisplay(nullptr); }

Stylus::~Stylus() {
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}

// Needs an open display and at least one point; a single point makes a tap.
void Stylus::stroke(const std::vector<std::pair<int, int>>& points) {
    Display* d = static_cast<Display*>(display_);
    const int screen = DefaultScreen(d);
    auto move_to = [&](double x, double y) {
        XTestFakeMotionEvent(d, screen, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                             CurrentTime);
        XSync(d, False);
        sleep_ms(3);
    };
    move_to(points.front().first, points.front().second);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto [x0, y0] = points[i - 1];
        const auto [x1, y1] = points[i];
        // About one move per 8 pixels: from (0,0) to (30,40) is 50 pixels, 50 / 8 = 6.25, so 6
        // moves. Two equal points still get one move, which also keeps the division below from
        // dividing by zero.
        const int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) / 8));
        for (int step = 1; step <= steps; ++step)
            move_to(x0 + (x1 - x0) * static_cast<double>(step) / steps,
                    y0 + (y1 - y0) * static_cast<double>(step) / steps);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}
