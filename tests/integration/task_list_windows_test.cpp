// The task list under X over real programs: phone-program stand-ins (one ignoring WM_CLOSE, two
// of one class, two desktops, one of the shell's class), a plain X program without _NET_WM_PID,
// a "Dialog" window, and a plain X program that ignores the close request.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console_run.h"
#include "platform/device_state.h"
#include "platform/icons/icons.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/window/window.h"
#include "services/task_list.h"
#include "tests/support/temp_device.h"
#include "x11_session.h"

// Checks the task list against real windows on a live X display. The fixture writes each program's
// settings to a temporary device, starts the programs, adds a plain X program and a dialog of its
// own, and polls until the list holds the expected rows. Its helpers find a row by title, keeping
// to windows of this test's processes, and the index goes to activate, close or kill. They read
// the records as the last refresh left them, so an index goes stale once the list changes. The
// stubborn program's test does without the fixture and drives one program by itself.
extern char** environ;

namespace {

constexpr int START_TIMEOUT_MS = 15000;

struct Program {
    const char16_t* file;        // in \Windows, or a device path
    const char16_t* class_name;  // null: the program's own
    bool ignores_close;
};

// title -> program: each phone program's window is titled here with its base name.
const std::map<std::string, Program> PROGRAMS = {
    {"camera", {u"\\Windows\\camera.exe", nullptr, false}},
    {"iexplore", {u"\\Windows\\iexplore.exe", nullptr, true}},
    {"poutlook", {u"\\Windows\\poutlook.exe", u"DesktopExplorerWindow", false}},
    {"repllog", {u"\\Windows\\repllog.exe", u"DesktopExplorerWindow", false}},
    {"pmail", {u"\\Windows\\pmail.exe", u"FacetorClass_Brisavel", false}},
    {"Tmail", {u"\\Windows\\Tmail.exe", u"Messaging", false}},
    {"Parlet", {u"\\Program Files\\Parlet\\Parlet.exe", u"Messaging", false}},
};

// The part after the last backslash: \Program Files\Parlet\Parlet.exe gives Parlet.exe. Without a
// backslash, npos + 1 wraps to 0 and the whole text comes back.
std::u16string file_name(const std::u16string& path) { return path.substr(path.find_last_of(u'\\') + 1); }

class TaskListWindows : public testing::Test {
protected:
    TaskListWindows() : device_(TempDevice::Source::BuildDevice) {}

    // Writes the settings of all programs before starting the first, so that none can start
    // without them. A failed assertion or a skip leaves early, yet TearDown still runs, so it has
    // to cope with a setup that is only partly done.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !x11_.ok())
            GTEST_SKIP() << "no X display";
        // A pointer lets this be made only past the skip check. It lasts beyond TearDown, until
        // the fixture is destroyed.
        turn_ = std::make_unique<ScreenTurn>();
        for (const auto& [title, program] : PROGRAMS) {
            const std::u16string settings =
                std::u16string(DEVICE_STATE_KEY) + u"\\Programs\\" + file_name(program.file);
            ASSERT_TRUE(state_set_string(HKEY_LOCAL_MACHINE, settings, u"Title", std::u16string(title.begin(), title.end())));
            if (program.class_name) {
                ASSERT_TRUE(state_set_string(HKEY_LOCAL_MACHINE, settings, u"Class", program.class_name));
            }
            if (program.ignores_close) {
                ASSERT_TRUE(state_set_dword(HKEY_LOCAL_MACHINE, settings, u"IgnoreClose", 1));
            }
        }
        for (const auto& [title, program] : PROGRAMS) {
            PROCESS_INFORMATION started{};
            // CreateProcessW may write to its command line, so it gets a mutable copy and not the
            // literal.
            std::u16string line = program.file;
            ASSERT_TRUE(CreateProcessW(program.file, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                       &started))
                << title;
            CloseHandle(started.hThread);
            processes_[title] = started;
        }
        const char* xmessage[] = {"xmessage", "-name", "plainx", "a plain X window", nullptr};
        ASSERT_EQ(posix_spawnp(&xmessage_pid_, "xmessage", nullptr, nullptr, const_cast<char**>(xmessage), environ), 0);
        open_dialog();
        // Seven programs, less pmail with the shell's class and less one of the two desktops, plus
        // xmessage: 7 - 2 + 1 = 6. The dialog must not add to it.
        ASSERT_TRUE(wait_until([&] { return listed_count() == PROGRAMS.size() - 2 + 1; }, START_TIMEOUT_MS))
            << "listed " << listed_count();
    }

    void TearDown() override {
        // By force, since iexplore would ignore a request. The wait needs the handle, so closing
        // it comes last.
        for (auto& [title, process] : processes_) {
            TerminateProcess(process.hProcess, 0);
            WaitForSingleObject(process.hProcess, 5000);
            CloseHandle(process.hProcess);
        }
        // 0 when it never started or a test has reaped it; kill with pid 0 would signal the test's
        // own process group.
        if (xmessage_pid_ > 0) {
            ::kill(xmessage_pid_, SIGKILL);
            ::waitpid(xmessage_pid_, nullptr, 0);
        }
        if (dialog_display_)
            XCloseDisplay(dialog_display_);
    }

    // A plain X window of the message boxes' class, mapped by this test.
    void open_dialog() {
        // The connection stays open in a member because the X server destroys the window when it
        // closes.
        dialog_display_ = XOpenDisplay(nullptr);
        ASSERT_NE(dialog_display_, nullptr);
        const Window window =
            XCreateSimpleWindow(dialog_display_, DefaultRootWindow(dialog_display_), 0, 0, 80, 40, 0, 0, 0);
        XClassHint hint{const_cast<char*>("question"), const_cast<char*>("Dialog")};
        XSetClassHint(dialog_display_, window, &hint);
        XStoreName(dialog_display_, window, "Question");
        XMapWindow(dialog_display_, window);
        // Nothing reads events on this connection, so without a flush the requests could stay in
        // Xlib's buffer and the window never appear.
        XFlush(dialog_display_);
    }

    bool ours(const TaskRecord& record) const {
        // This process's own id stands for the dialog, which open_dialog() maps from here.
        if (record.process_id == static_cast<DWORD>(xmessage_pid_) || record.process_id == GetCurrentProcessId())
            return true;
        for (const auto& [title, process] : processes_)
            if (record.process_id == process.dwProcessId)
                return true;
        return false;
    }

    // Refreshes before counting, so it can be polled; row_of() and record() leave the list as it
    // is.
    std::size_t listed_count() {
        tasks_.refresh();
        std::size_t count = 0;
        for (const TaskRecord& record : tasks_.records())
            count += ours(record) ? 1 : 0;
        return count;
    }

    // The row of the record with the title among this test's, -1 when none.
    int row_of(const std::string& title) const {
        const std::u16string wanted(title.begin(), title.end());
        // The index counts foreign windows too: with one of these at 0 and camera next, the answer
        // is 1, which is what close() and kill() take.
        for (std::size_t i = 0; i < tasks_.records().size(); ++i)
            if (ours(tasks_.records()[i]) && tasks_.records()[i].title == wanted)
                return static_cast<int>(i);
        return -1;
    }

    const TaskRecord& record(const std::string& title) const {
        const int row = row_of(title);
        // A missing row is noted as a failure here, and the empty record lets the caller's checks
        // go on without a bad index. The reference points into the list, so it must not be used
        // after a refresh.
        EXPECT_GE(row, 0) << title;
        static const TaskRecord none;
        return row < 0 ? none : tasks_.records()[static_cast<std::size_t>(row)];
    }

    // A timeout of 0 only probes. The title must be one of the started programs, since operator[]
    // would add an empty entry for another.
    bool ended(const std::string& title, int timeout_ms) {
        return WaitForSingleObject(processes_[title].hProcess, static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0;
    }

    TempDevice device_;
    X11Session x11_;
    std::unique_ptr<ScreenTurn> turn_;
    std::map<std::string, PROCESS_INFORMATION> processes_;
    pid_t xmessage_pid_ = 0;
    Display* dialog_display_ = nullptr;
    TaskList tasks_;
};

TEST_F(TaskListWindows, ListsTheTitledVisibleWindowsOfListedClasses) {
    std::vector<std::u16string> titles;
    for (const TaskRecord& record : tasks_.records())
        if (ours(record))
            titles.push_back(record.title);
    // The shell's class, the dialog and the first desktop are left out; one desktop stays.
    for (const char* title : {"camera", "iexplore", "Tmail", "Parlet", "plainx"})
        EXPECT_GE(row_of(title), 0) << title;
    for (const char* title : {"pmail", "Question"})
        EXPECT_LT(row_of(title), 0) << title;
    // Comparing the two answers passes when exactly one desktop is listed, whichever it is.
    EXPECT_NE(row_of("poutlook") < 0, row_of("repllog") < 0);
    for (const TaskRecord& listed : tasks_.records()) {
        EXPECT_NE(listed.class_name, u"Dialog");
        EXPECT_NE(listed.class_name, u"FacetorClass_Brisavel");
    }

    const TaskRecord& plain = record("plainx");
    EXPECT_EQ(plain.process_id, static_cast<DWORD>(xmessage_pid_));
    EXPECT_EQ(plain.class_name, u"Xmessage");
    EXPECT_EQ(plain.module_path, u"");
    EXPECT_EQ(plain.icon, 0u);
    EXPECT_EQ(record("camera").module_path, u"\\Windows\\camera.exe");
    EXPECT_NE(record("camera").icon, 0u);
}

TEST_F(TaskListWindows, OneClassSharesOneIconAndRefreshesMakeNoNewOnes) {
    const HICON shared = record("Tmail").icon;
    EXPECT_NE(shared, 0u);
    EXPECT_EQ(record("Parlet").icon, shared);
    EXPECT_EQ(tasks_.class_icons().at(u"Messaging"), shared);
    for (const auto& [class_name, icon] : tasks_.class_icons())
        EXPECT_NE(icon, 0u) << std::string(class_name.begin(), class_name.end());
    // Counted after the fixture's refreshes have made the icons; one new icon a refresh would show
    // here as five more.
    const std::size_t icons = icon_object_count();
    for (int i = 0; i < 5; ++i)
        tasks_.refresh();
    EXPECT_EQ(icon_object_count(), icons);
}

TEST_F(TaskListWindows, TheDesktopAndRowsOutsideTheListAreNotTouched) {
    const int desktop = row_of("poutlook") >= 0 ? row_of("poutlook") : row_of("repllog");
    ASSERT_GE(desktop, 0);
    EXPECT_EQ(tasks_.records()[static_cast<std::size_t>(desktop)].closable, 0);
    EXPECT_FALSE(tasks_.close(desktop));
    EXPECT_FALSE(tasks_.kill(desktop));
    const int count = static_cast<int>(tasks_.records().size());
    // One before the first row and one past the last: with six rows, -1 and 6.
    for (const int index : {-1, count}) {
        EXPECT_FALSE(tasks_.activate(index));
        EXPECT_FALSE(tasks_.close(index));
        EXPECT_FALSE(tasks_.kill(index));
    }
    // The first wait gives a wrongly closed desktop half a second to end; by the second check that
    // time has passed for both.
    EXPECT_FALSE(ended("poutlook", 500));
    EXPECT_FALSE(ended("repllog", 0));
}

TEST_F(TaskListWindows, ActivateCloseAndKill) {
    const HWND camera = record("camera").window;
    ASSERT_TRUE(tasks_.activate(row_of("camera")));
    EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == camera; }, 5000));

    EXPECT_TRUE(tasks_.close(row_of("camera")));
    EXPECT_TRUE(ended("camera", 5000));
    EXPECT_FALSE(IsWindow(camera));

    // Asked to close, the stubborn one stays; killed, it ends.
    EXPECT_TRUE(tasks_.close(row_of("iexplore")));
    EXPECT_FALSE(ended("iexplore", 1500));
    EXPECT_TRUE(tasks_.kill(row_of("iexplore")));
    EXPECT_TRUE(ended("iexplore", 5000));

    const int plain = row_of("plainx");
    EXPECT_TRUE(tasks_.kill(plain));
    int status = 0;
    // Blocks until the killed child has ended and reaps it; zeroing the pid then keeps TearDown
    // from signalling a number the system may have given to another process.
    EXPECT_EQ(::waitpid(xmessage_pid_, &status, 0), xmessage_pid_);
    xmessage_pid_ = 0;
}

TEST_F(TaskListWindows, ATaskWhoseProcessEndedIsNotClosedOrKilled) {
    // The index is taken before the process ends and the test does not refresh after it, so it
    // still names the old row.
    const int camera = row_of("camera");
    ASSERT_GE(camera, 0);
    TerminateProcess(processes_["camera"].hProcess, 0);
    ASSERT_TRUE(ended("camera", 5000));
    // Its last handle closed, the ended process is gone from the system.
    CloseHandle(processes_["camera"].hProcess);
    // Erased so that TearDown does not use the closed handle again.
    processes_.erase("camera");
    // The list still holds the row from before; the process cannot be opened any more.
    EXPECT_FALSE(tasks_.close(camera));
    EXPECT_FALSE(tasks_.kill(camera));
}

// Keeps empty parts: n separators give n + 1 parts, so "a\n" split at the newline gives "a" and
// "", and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The console's listing: "index, pid, class, closable, title, module path" a task, sorted by
// title, and actions on its rows.
TEST_F(TaskListWindows, TheConsoleListsByTitleAndActsOnItsRows) {
    const ConsoleOutput listed = run_devicectl(device_.root(), "tasks");
    ASSERT_EQ(listed.code, 0) << listed.text;
    std::vector<std::string> lines = split(listed.text, '\n');
    // The listing ends in a newline, which split() turns into a last empty part; without it
    // lines.size() is the number of tasks.
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    int camera_row = -1;
    std::string previous_title;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::vector<std::string> fields = split(lines[row], '\t');
        ASSERT_EQ(fields.size(), 6u) << lines[row];
        EXPECT_EQ(fields[0], std::to_string(row));
        if (fields[1] == std::to_string(processes_["camera"].dwProcessId)) {
            camera_row = static_cast<int>(row);
            EXPECT_EQ(fields, (std::vector<std::string>{fields[0], fields[1], "camera", "1", "camera",
                                                        "\\Windows\\camera.exe"}));
        }
        // Compared in lower case, so "camera" comes before "Parlet" although 'P' sorts below 'c'
        // in ASCII.
        EXPECT_LE(previous_title, lower(fields[4])) << listed.text;
        previous_title = lower(fields[4]);
    }
    ASSERT_GE(camera_row, 0) << listed.text;
    EXPECT_EQ(run_devicectl(device_.root(), "tasks close " + std::to_string(camera_row)).code, 0);
    EXPECT_TRUE(ended("camera", 5000));
    // The listing's row count was one past the end even before the close took a row away. Code 1
    // answers a row that does not exist, 2 an argument that is not a number.
    EXPECT_EQ(run_devicectl(device_.root(), "tasks kill " + std::to_string(lines.size())).code, 1);
    EXPECT_EQ(run_devicectl(device_.root(), "tasks close x").code, 2);
}

}  // namespace

namespace {

// A plain X program that takes part in the close protocol but ignores the request: closing
// leaves it running, and only the kill ends its process.
TEST(TaskListStubbornProgram, CloseLeavesItAndKillEndsIt) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    TempDevice device(TempDevice::Source::BuildDevice);
    const std::string title = "stubborn " + std::to_string(::getpid());
    const char* argv[] = {STUBBORN_WINDOW_PATH, title.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, STUBBORN_WINDOW_PATH, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    TaskList tasks;
    const auto row = [&] {
        tasks.refresh();
        for (std::size_t i = 0; i < tasks.records().size(); ++i)
            if (tasks.records()[i].title == std::u16string(title.begin(), title.end()))
                return static_cast<int>(i);
        return -1;
    };
    const auto ended = [&](int timeout_ms) {
        // A non-blocking waitpid returns the pid once, when it reaps the ended child. Later calls
        // give -1, so after a true answer this must not be asked again.
        return wait_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, timeout_ms);
    };
    ASSERT_TRUE(wait_until([&] { return row() >= 0; }, START_TIMEOUT_MS));
    EXPECT_TRUE(tasks.close(row()));
    const bool ended_on_close = ended(1500);
    EXPECT_FALSE(ended_on_close);
    if (!ended_on_close) {
        EXPECT_TRUE(tasks.kill(row()));
        EXPECT_TRUE(ended(5000));
    }
    // 0 means the child still runs; once it is reaped, the call gives -1 and no signal goes to a
    // stale pid.
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace
