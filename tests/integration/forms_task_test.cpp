// The task list of the real shell under Xvfb, on the skins the device image ships, over real
// programs: two plain X programs from Debian (xclock, xmessage), two phone-program stand-ins and
// a plain X program that ignores the close request.
#include "shell_program.h"  // first: it includes the test framework before the X headers

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>

#include "console_run.h"
#include "platform/device_state.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "services/task_list.h"

extern char** environ;

namespace {

// The home page's task icon (row 0, column 3).
constexpr int TASK_ICON_X = 420, TASK_ICON_Y = 64;
// The shipped task form at 480 x 640: three slots a page, 116 pixels apart; a slot's middle, its
// icon box (64 pixels square, its bottom at the middle) and stop button relative to it.
constexpr int SLOT_X = 124, SLOT_DX = 116, SLOT_Y = 200, PAGE_DY = 176;
constexpr int ICON_HALF = 32, STOP_DX = 44, STOP_DY = -70, STOP_HALF = 12;
constexpr int SLOTS = 3;
// Turned a quarter to 640 x 480 the page holds five slots: the fourth's middle, left of the screen's edge.
constexpr int TURNED_FOURTH_X = 436;

// The programs by title, sorted as the list shows them: the phone programs by the titles the
// device gives them, the plain X programs by their -title.
const std::vector<std::string> TITLES = {"Camera", "Clock", "Internet Explorer", "Note", "stubborn"};

struct Point2 {
    int x, y;
};
Point2 slot_middle(int task) { return {SLOT_X + SLOT_DX * (task % SLOTS), SLOT_Y + PAGE_DY * (task / SLOTS)}; }

class FormsTaskTest : public ShellProgramTest {
protected:
    FormsTaskTest() : ShellProgramTest(Skins::Shipped) {}

    void SetUp() override {
        ShellProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The browser stand-in waits to be ended, so that its slot is seen waiting.
        ASSERT_TRUE(state_set_dword(HKEY_LOCAL_MACHINE, std::u16string(DEVICE_STATE_KEY) + u"\\Programs\\iexplore.exe",
                                    u"IgnoreClose", 1));
        start_shell();
        for (const char16_t* file : {u"\\Windows\\camera.exe", u"\\Windows\\iexplore.exe"}) {
            PROCESS_INFORMATION started{};
            std::u16string line = file;
            ASSERT_TRUE(
                CreateProcessW(file, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &started));
            CloseHandle(started.hThread);
            stand_ins_.push_back(started);
        }
        spawn({"xclock", "-title", "Clock"});
        spawn({"xmessage", "-title", "Note", "a plain X program"});
        spawn({STUBBORN_WINDOW_PATH, "stubborn"});
        ASSERT_TRUE(wait_until([&] { return listed_titles() == TITLES; }, START_MS))
            << "the display lists other programs too: " << run_devicectl(device_.root(), "tasks").text;
    }
    void TearDown() override {
        ShellProgramTest::TearDown();
        for (PROCESS_INFORMATION& process : stand_ins_) {
            TerminateProcess(process.hProcess, 0);
            WaitForSingleObject(process.hProcess, 5000);
            CloseHandle(process.hProcess);
        }
        for (const auto& [pid, name] : plain_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    void spawn(std::vector<const char*> argv) {
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ), 0)
            << argv[0];
        plain_[pid] = argv[0];
    }
    // Whether the plain program ended within the time, reaped when it did.
    bool ended(pid_t pid, int timeout_ms) {
        const bool gone = wait_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, timeout_ms);
        if (gone)
            plain_.erase(pid);
        return gone;
    }
    pid_t pid_of(const std::string& program) const {
        for (const auto& [pid, name] : plain_)
            if (name == program)
                return pid;
        return 0;
    }

    // The titles the system lists, sorted as the form sorts them.
    std::vector<std::string> listed_titles() {
        TaskList tasks;
        tasks.refresh();
        tasks.sort_by_title();
        std::vector<std::string> titles;
        for (const TaskRecord& record : tasks.records())
            titles.emplace_back(record.title.begin(), record.title.end());
        return titles;
    }

    void open_tasks() {
        press(TASK_ICON_X, TASK_ICON_Y);
        settle();
    }
    int window_width() {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return 0;
        XWindowAttributes attributes{};
        const int width = XGetWindowAttributes(display, window_, &attributes) ? attributes.width : 0;
        XCloseDisplay(display);
        return width;
    }
    // The title of the topmost mapped window the X server stacks.
    std::string front_title() {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return {};
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::string title;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = count; i-- > 0 && title.empty();) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                title = x_.title(children[i]);
        }
        if (children != nullptr)
            XFree(children);
        XCloseDisplay(display);
        return title;
    }

    // Pixels of a box around a point that differ between two screens.
    static int box_differing(const Screen& a, const Screen& b, Point2 at, int half) {
        return differing(a, b, at.x - half, at.x + half, at.y - half, at.y + half);
    }
    static Point2 icon_box(int task) { return {slot_middle(task).x, slot_middle(task).y - ICON_HALF}; }
    static Point2 stop_box(int task) { return {slot_middle(task).x + STOP_DX, slot_middle(task).y + STOP_DY}; }
    // Pixels of a box that differ from the color of the reference pixel.
    static int unlike(const Screen& screen, Point2 at, int half, Point2 reference) {
        const Screen plain(screen.size(), screen[static_cast<std::size_t>(reference.y * SCREEN_WIDTH + reference.x)]);
        return box_differing(screen, plain, at, half);
    }

    std::vector<PROCESS_INFORMATION> stand_ins_;
    std::map<pid_t, std::string> plain_;
};

TEST_F(FormsTaskTest, TitlesSortedEachWithItsIconAndTheShellAbsent) {
    open_tasks();
    const Screen form = screen();
    ASSERT_FALSE(form.empty());
    for (std::size_t task = 0; task < TITLES.size(); ++task) {
        // Every slot in use shows an icon over the slot's plain face beside it.
        const Point2 face{slot_middle(static_cast<int>(task)).x - 45, slot_middle(static_cast<int>(task)).y - 30};
        EXPECT_GT(unlike(form, icon_box(static_cast<int>(task)), ICON_HALF, face), 400) << TITLES[task];
    }
    // The plain X programs have no icon of their own and share the default one; the stand-ins
    // show theirs.
    const int clock = 1, note = 3, stubborn = 4;
    const auto icons_differ = [&](int a, int b) {
        return boxes_differing(form, icon_box(a).x, icon_box(a).y, icon_box(b).x, icon_box(b).y, ICON_HALF);
    };
    EXPECT_EQ(icons_differ(clock, note), 0);
    EXPECT_EQ(icons_differ(clock, stubborn), 0);
    EXPECT_GT(icons_differ(0, clock), 400);
    EXPECT_GT(icons_differ(2, clock), 400);
    EXPECT_GT(icons_differ(0, 2), 400);
    // Five tasks: the sixth slot is unused, without the stop button a listed shell would give it.
    const int sixth = static_cast<int>(TITLES.size());
    const auto stops_differ = [&](int a, int b) {
        return boxes_differing(form, stop_box(a).x, stop_box(a).y, stop_box(b).x, stop_box(b).y, STOP_HALF);
    };
    EXPECT_EQ(stops_differ(3, 4), 0);
    EXPECT_GT(stops_differ(sixth, 4), 50);
}

TEST_F(FormsTaskTest, TappingARowBringsItsWindowToTheFrontAndClosesTheForm) {
    x_.focus(window_);
    x_.raise(window_);
    settle();
    const Screen home = screen();
    ASSERT_FALSE(home.empty());
    for (std::size_t task = 0; task < TITLES.size(); ++task) {
        SCOPED_TRACE(TITLES[task]);
        open_tasks();
        ASSERT_GT(box_differing(home, screen(), slot_middle(0), 40), 0) << "the form did not open";
        const Point2 at = slot_middle(static_cast<int>(task));
        press(at.x, at.y + 30);
        EXPECT_TRUE(wait_until([&] { return front_title() == TITLES[task]; }, 5000)) << front_title();
        // Back on the shell, the home page shows again.
        x_.focus(window_);
        x_.raise(window_);
        EXPECT_TRUE(wait_until([&] { return box_differing(home, screen(), slot_middle(0), 40) == 0; }, 5000));
    }
}

TEST_F(FormsTaskTest, OneStopPressShowsTheWaitUntilTheWindowIsGoneThenTheListDropsIt) {
    open_tasks();
    const Screen before = screen();
    const int browser = 2;
    const Point2 stop = stop_box(browser);
    press(stop.x, stop.y);
    // The browser stand-in ignores the request: its slot shows the wait node in place of its icon
    // for as long as the window is there.
    sleep_ms(500);
    const Screen waiting = screen();
    EXPECT_GT(box_differing(before, waiting, icon_box(browser), ICON_HALF), 400);
    EXPECT_EQ(box_differing(before, waiting, icon_box(0), ICON_HALF), 0);
    sleep_ms(1000);
    EXPECT_EQ(box_differing(waiting, screen(), stop_box(4), STOP_HALF), 0);
    EXPECT_GT(box_differing(before, screen(), icon_box(browser), ICON_HALF), 400);

    // Its window gone, the list drops it: the fifth slot falls empty, the sixth's look.
    TerminateProcess(stand_ins_[1].hProcess, 0);
    ASSERT_EQ(WaitForSingleObject(stand_ins_[1].hProcess, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(wait_until(
        [&] {
            const Screen now = screen();
            return box_differing(before, now, stop_box(4), STOP_HALF) > 50 &&
                   box_differing(before, now, icon_box(browser), ICON_HALF) > 400;
        },
        5000));
    const Point2 third = slot_middle(browser);
    press(third.x, third.y + 30);
    EXPECT_TRUE(wait_until([&] { return front_title() == "Note"; }, 5000)) << front_title();
}

TEST_F(FormsTaskTest, TwoStopPressesEndTheProgramThatIgnoresTheClose) {
    open_tasks();
    const pid_t stubborn = pid_of(STUBBORN_WINDOW_PATH);
    const Point2 stop = stop_box(4);
    press(stop.x, stop.y);
    EXPECT_FALSE(ended(stubborn, 1500));
    press(stop.x, stop.y);
    EXPECT_TRUE(ended(stubborn, 5000));
    EXPECT_TRUE(wait_until([&] { return listed_titles().size() == TITLES.size() - 1; }, 5000));
}

TEST_F(FormsTaskTest, TurningTheScreenWhileOpenRecomputesTheSlots) {
    open_tasks();
    // Three slots a page: Note is the first of the second page.
    const Point2 note = slot_middle(3);
    ASSERT_EQ(note.y, SLOT_Y + PAGE_DY);
    const ConsoleOutput turned = run_devicectl(device_.root(), "screen 640 480 192 1");
    ASSERT_EQ(turned.code, 0) << turned.text;
    // The window now reaches past the 480-pixel display: its pixels cannot be read back.
    ASSERT_TRUE(wait_until([&] { return window_width() == 640; }, START_MS));
    sleep_ms(1000);
    // Five slots on one page now: Note is the fourth of the first page.
    press(TURNED_FOURTH_X, SLOT_Y + 30);
    EXPECT_TRUE(wait_until([&] { return front_title() == "Note"; }, 5000)) << front_title();
}

}  // namespace
