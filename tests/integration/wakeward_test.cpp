// The background companion in real processes under X: the device's start, the power button and
// the lock screen, the codes of the lock queue, the two strokes drawn on the display, and its
// single instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/power_manager.h"
#include "wakeward_system.h"
#include "x11_session.h"

namespace {

constexpr int EVENT_MS = 15000;
const char* const SHELL_CLASS = "FacetorClass_Brisavel";

using Points = std::vector<std::pair<int, int>>;

// The arc of the gesture tutorial on 480 x 640: from (90, 300) over (240, 200) to (390, 300).
Points arc() {
    Points points;
    for (int x = 90; x <= 390; x += 10)
        points.emplace_back(x, static_cast<int>(std::lround(200 + (x - 240) * (x - 240) / 225.0)));
    return points;
}

// The four legs of the close gesture, at twice the size of the 240 x 320 design.
const Points CLOSE_STROKE = {{400, 200}, {300, 500}, {100, 100}, {240, 40}, {440, 600}};

class Wakeward : public testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok() || !stylus_.ok())
            GTEST_SKIP() << "no X display";
        turn_ = std::make_unique<ScreenTurn>();
        system_ = std::make_unique<WakewardSystem>();
    }

    void TearDown() override { system_.reset(); }

    // Starts the background program and waits until it reads its queue.
    void start_wakeward(const std::string& environment = "") {
        system_->wakeward("", true, environment);
        ASSERT_NE(system_->wait_for_log("WinMain 1\n"), std::string::npos) << system_->wakeward_log();
    }

    // Starts the shell unlocked and waits for its window.
    unsigned long start_shell() {
        system_->shell("run");
        const unsigned long window = x_.wait_for_window(SHELL_CLASS, EVENT_MS);
        EXPECT_NE(window, 0u);
        return window;
    }

    // The shell's window is mostly of the color (red: the lock panel; blue: unlocked).
    bool shows(unsigned long window, int r, int g, int b) {
        return wait_until(
            [&] {
                int width = 0, height = 0;
                const std::vector<X11Session::Rgb> pixels = x_.read_pixels(window, width, height);
                if (pixels.empty())
                    return false;
                const X11Session::Rgb p = pixels[pixels.size() / 2];
                return std::abs(p.r - r) < 16 && std::abs(p.g - g) < 16 && std::abs(p.b - b) < 16;
            },
            EVENT_MS);
    }

    // A phone program's window in front of the shell.
    unsigned long phone_in_front() {
        system_->program("Windows/cprog.exe", "");
        const unsigned long phone = x_.wait_for_window("cprog", EVENT_MS);
        EXPECT_NE(phone, 0u);
        x_.focus(phone);
        return phone;
    }

    // The unattended-mode request as the background program left it after a code: it writes the
    // request before its last log line of the code, so the line is waited for first.
    bool unattended() const { return power_unattended_requested(); }

    std::unique_ptr<ScreenTurn> turn_;
    X11Session x_;
    Stylus stylus_;
    std::unique_ptr<WakewardSystem> system_;
};

TEST_F(Wakeward, PowerOffOnABootedDeviceBringsUpTheLockPanel) {
    const WakewardSystem::Output boot = system_->devicectl("boot");
    ASSERT_EQ(boot.code, 0) << boot.text;
    EXPECT_EQ(boot.text, "started \\Program Files\\Brisavel\\Wakeward.exe\n");
    ASSERT_NE(system_->wait_for_log("WinMain 1\n"), std::string::npos);
    const unsigned long window = start_shell();
    ASSERT_TRUE(shows(window, 0, 0, 255));
    EXPECT_EQ(system_->devicectl("power").text, "on\n");

    ASSERT_EQ(system_->devicectl("power off").code, 0);
    const std::size_t lock = system_->wait_for_log("MESSAGE_RUNLOCK\n");
    ASSERT_NE(lock, std::string::npos) << system_->wakeward_log();
    const std::size_t done = system_->wait_for_log("MESSAGE_RUNLOCKDONE\n", lock);
    ASSERT_NE(done, std::string::npos) << system_->wakeward_log();
    ASSERT_NE(system_->wait_for_log("MESSAGE_RUNLOCKUP\n", done), std::string::npos) << system_->wakeward_log();
    EXPECT_TRUE(shows(window, 255, 0, 0)) << "the lock panel is up";
    EXPECT_GE(system_->wait_for_shell_line("word lockup"), 0);
    EXPECT_EQ(system_->devicectl("power").text, "suspended\n") << "the lock screen's report let the phone sleep";

    ASSERT_EQ(system_->devicectl("power on").code, 0);
    EXPECT_EQ(system_->devicectl("power").text, "on\n");
    sleep_ms(500);
    EXPECT_TRUE(shows(window, 255, 0, 0)) << "waking up leaves the shell locked";
    EXPECT_EQ(system_->wait_for_shell_line("unlocked", 0, 0), -1);
    EXPECT_EQ(system_->shells(), 1);
}

TEST_F(Wakeward, PowerOffWithoutAShellStartsItLocked) {
    ASSERT_EQ(system_->devicectl("boot").code, 0);
    ASSERT_NE(system_->wait_for_log("WinMain 1\n"), std::string::npos);
    ASSERT_EQ(system_->devicectl("power off").code, 0);
    ASSERT_NE(system_->wait_for_log("MESSAGE_RUNLOCK CreateProcess\n"), std::string::npos) << system_->wakeward_log();
    const int start = system_->wait_for_shell_line("start lock");
    ASSERT_GE(start, 0);
    EXPECT_GT(system_->wait_for_shell_line("locked", start), start);
    const unsigned long window = x_.wait_for_window(SHELL_CLASS, EVENT_MS);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(shows(window, 255, 0, 0));
    EXPECT_GE(system_->wait_for_shell_line("word lockup", start), 0) << "the suspend that followed woke it locked";
}

// How often the text stands in the log.
int count(const std::string& log, const std::string& text) {
    int found = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++found;
    return found;
}

// One code written into the queue, and what it brings about.
struct Step {
    int code;
    const char* state;                // the lock state the step starts in
    const char* shell_line;           // the line the shell writes down, or "" for none
    std::vector<const char*> logged;  // what the background program logs for it, in order
    bool unattended_after;
};

TEST_F(Wakeward, EachCodeLockedAndUnlockedWithTheShellRunning) {
    start_wakeward();
    const unsigned long window = start_shell();
    ASSERT_TRUE(shows(window, 0, 0, 255));
    const std::vector<Step> steps = {
        {14,
         "unlocked",
         "word runsplash",
         {"MESSAGE_RUN\nApplication::show_running_instance_open_bracket cmd_line=runsplash\n",
          "Application::EnumProc window found 2\n", "Application::show_running_instance_close_bracket\nNULL\n"},
         true},
        {18,
         "unlocked",
         "word run",
         {"MESSAGE_RUNTOUCH\nMESSAGE_RUNTOUCH\nApplication::show_running_instance_open_bracket cmd_line=run\n"},
         true},
        {19, "unlocked", "", {}, true},
        // The task list logs its own lines; the shell in front is none of its tasks.
        {20, "unlocked", "", {"load_icons\n", "end\n"}, true},
        {16, "unlocked", "", {"MESSAGE_RUNLOCKDONE\n"}, false},
        {15, "locked", "", {}, false},
        {14,
         "locked",
         "word lockoff",
         {"MESSAGE_RUN\nApplication::show_running_instance_open_bracket cmd_line=lockoff\n",
          "MESSAGE_RUN lock CreateProcess\n"},
         true},
        {18,
         "locked",
         "word lockoff",
         {"MESSAGE_RUNTOUCH\nApplication::show_running_instance_open_bracket cmd_line=lockoff\n",
          "MESSAGE_RUNTOUCH lock CreateProcess\n"},
         true},
        // The shell's lock panel comes up on "lockup" and reports it.
        {19,
         "locked",
         "word lockup",
         {"MESSAGE_RUNLOCKUP\nApplication::show_running_instance_open_bracket cmd_line=lockup\n",
          "MESSAGE_RUNLOCKDONE\n"},
         false},
        {20, "locked", "", {"load_icons\n", "end\n"}, false},
        {16, "locked", "", {"MESSAGE_RUNLOCKDONE\n"}, false},
        {17, "locked", "", {"MESSAGE_RUNLOCKEXIT\n"}, false},
        {17, "unlocked", "", {"MESSAGE_RUNLOCKEXIT\n"}, false},
        {15,
         "unlocked",
         "word lock",
         {"MESSAGE_RUNLOCK\nApplication::show_running_instance_open_bracket cmd_line=lock\n"},
         true},
        {16, "unlocked", "", {"MESSAGE_RUNLOCKDONE\n"}, false},
        {13, "locked", "", {"MESSAGE_EXIT\n"}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("code " + std::to_string(step.code) + " " + step.state);
        const std::size_t logged = system_->wakeward_log().size();
        const int lines = static_cast<int>(system_->shell_lines().size());
        ASSERT_TRUE(system_->send(step.code));
        if (*step.shell_line) {
            EXPECT_GE(system_->wait_for_shell_line(step.shell_line, lines), lines);
        }
        std::size_t at = logged;
        for (const char* text : step.logged) {
            at = system_->wait_for_log(text, at);
            ASSERT_NE(at, std::string::npos) << text << "\n" << system_->wakeward_log().substr(logged);
        }
        sleep_ms(300);
        if (step.logged.empty()) {
            EXPECT_EQ(system_->wakeward_log().substr(logged), "") << "the code is ignored";
        }
        EXPECT_EQ(unattended(), step.unattended_after);
    }
    EXPECT_TRUE(wait_until([&] { return system_->wakewards() == 0; }, EVENT_MS));
    EXPECT_EQ(system_->shells(), 1) << "nothing closed the shell";
    // Only handed over, never started: the locked launches log their line once, the others none.
    const std::string log = system_->wakeward_log();
    EXPECT_EQ(count(log, "MESSAGE_RUN lock CreateProcess\n"), 1) << log;
    EXPECT_EQ(count(log, "MESSAGE_RUNTOUCH lock CreateProcess\n"), 1) << log;
    EXPECT_EQ(count(log, "FilePath = "), 0) << log;
}

TEST_F(Wakeward, TheStartedShellIsWatchedUntilItEnds) {
    start_wakeward();
    ASSERT_TRUE(system_->send(14));
    ASSERT_NE(system_->wait_for_log("FilePath = \\Program Files\\Brisavel\\Brisavel.exe\nMESSAGE_RUN CreateProcess\n"
                                    "Application::show_running_instance_close_bracket\n"),
              std::string::npos)
        << system_->wakeward_log();
    EXPECT_EQ(system_->wakeward_log().find("NULL\n"), std::string::npos) << "a process was started";
    const unsigned long window = x_.wait_for_window(SHELL_CLASS, EVENT_MS);
    ASSERT_NE(window, 0u);
    EXPECT_GE(system_->wait_for_shell_line("start runsplash"), 0);
    ASSERT_TRUE(system_->send(16));
    ASSERT_NE(system_->wait_for_log("MESSAGE_RUNLOCKDONE\n"), std::string::npos);

    x_.request_close(window);
    const std::size_t exit = system_->wait_for_log("PROCESS EXIT\n");
    ASSERT_NE(exit, std::string::npos) << system_->wakeward_log();
    EXPECT_TRUE(wait_until([&] { return unattended(); }, EVENT_MS)) << "the request is renewed";
    // Unlocked again: a second Wakeward's request starts the shell with "runsplash", not "lockoff".
    EXPECT_EQ(system_->wakeward(""), 0);
    EXPECT_GE(system_->wait_for_shell_line("start runsplash", 1), 1);
    sleep_ms(500);
    const std::string log = system_->wakeward_log();
    EXPECT_EQ(log.find("PROCESS EXIT\n"), log.rfind("PROCESS EXIT\n")) << "the ended process left the wait list";
}

// The open descriptors of a process: each kernel handle of the device holds one. The fewest of a
// few looks, so that a file open for a moment does not count.
int open_descriptors(int pid) {
    int fewest = 1 << 30;
    for (int look = 0; look < 5; ++look) {
        int count = 0;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ++count;
        fewest = std::min(fewest, count);
        sleep_ms(50);
    }
    return fewest;
}

TEST_F(Wakeward, StartingTheShellAgainAndAgainKeepsNoHandleOfEndedStarts) {
    start_wakeward();
    const std::vector<int> pids = system_->processes(WakewardSystem::WAKEWARD);
    ASSERT_EQ(pids.size(), 1u);
    std::vector<int> descriptors;
    for (int round = 0; round < 4; ++round) {
        const std::size_t logged = system_->wakeward_log().size();
        ASSERT_TRUE(system_->send(14));
        ASSERT_NE(system_->wait_for_log("MESSAGE_RUN CreateProcess\n", logged), std::string::npos);
        const unsigned long window = x_.wait_for_window(SHELL_CLASS, EVENT_MS);
        ASSERT_NE(window, 0u);
        x_.request_close(window);
        ASSERT_NE(system_->wait_for_log("PROCESS EXIT\n", logged), std::string::npos);
        ASSERT_TRUE(wait_until([&] { return system_->shells() == 0; }, EVENT_MS));
        descriptors.push_back(open_descriptors(pids[0]));
    }
    EXPECT_LE(descriptors.back(), descriptors.front()) << "a start's process and thread handles stay open";
}

TEST_F(Wakeward, ASecondLaunchBeforeTheFirstHasItsWindowIsTheOneWatched) {
    // The "runsplash" start dawdles before it looks for a shell; the "run" start after it shows
    // the window, and the first hands its words over to it and ends.
    start_wakeward("ORV_STANDIN_DELAY_RUNSPLASH_MS=2000");
    ASSERT_TRUE(system_->send(14));
    ASSERT_NE(system_->wait_for_log("MESSAGE_RUN CreateProcess\n"), std::string::npos);
    ASSERT_TRUE(system_->send(18));
    ASSERT_NE(system_->wait_for_log("MESSAGE_RUNTOUCH CreateProcess\n"), std::string::npos) << system_->wakeward_log();
    const unsigned long window = x_.wait_for_window(SHELL_CLASS, EVENT_MS);
    ASSERT_NE(window, 0u);
    ASSERT_GE(system_->wait_for_shell_line("handed over"), 0) << "the first start ended";
    sleep_ms(1500);
    EXPECT_EQ(system_->wakeward_log().find("PROCESS EXIT\n"), std::string::npos) << "the first is no longer watched";
    x_.request_close(window);
    EXPECT_NE(system_->wait_for_log("PROCESS EXIT\n"), std::string::npos) << "the second is";
}

TEST_F(Wakeward, TheArcBringsTheShellBack) {
    start_wakeward();
    const unsigned long shell = start_shell();
    ASSERT_NE(shell, 0u);
    ASSERT_NE(phone_in_front(), 0u);

    int lines = static_cast<int>(system_->shell_lines().size());
    stylus_.stroke(arc());
    ASSERT_GE(system_->wait_for_shell_line("word run", lines), lines) << system_->wakeward_log();
    EXPECT_NE(system_->wakeward_log().find("\nCoeff -0.004"), std::string::npos) << system_->wakeward_log();

    ASSERT_TRUE(system_->send(16));
    ASSERT_NE(system_->wait_for_log("MESSAGE_RUNLOCKDONE\n"), std::string::npos);
    lines = static_cast<int>(system_->shell_lines().size());
    stylus_.stroke(arc());
    EXPECT_GE(system_->wait_for_shell_line("word lockoff", lines), lines) << system_->wakeward_log();
}

TEST_F(Wakeward, TheCloseStrokeEndsTheProgramInFrontButNotTheShell) {
    start_wakeward();
    const unsigned long shell = start_shell();
    ASSERT_NE(shell, 0u);
    ASSERT_NE(phone_in_front(), 0u);
    stylus_.stroke(CLOSE_STROKE);
    EXPECT_TRUE(wait_until([&] { return system_->processes("Windows/cprog.exe").empty(); }, EVENT_MS))
        << system_->wakeward_log();

    x_.focus(shell);
    const std::size_t logged = system_->wakeward_log().size();
    stylus_.stroke(CLOSE_STROKE);
    ASSERT_NE(system_->wait_for_log("Touch WM_LBUTTONUP was 4\n", logged), std::string::npos)
        << system_->wakeward_log().substr(logged);
    sleep_ms(1000);
    EXPECT_EQ(system_->shells(), 1) << "the shell is no task to close";
    EXPECT_EQ(system_->wait_for_shell_line("exit", 0, 0), -1);
}

TEST_F(Wakeward, KillEndsTheRunningOneAndTheSecondStartEndsAtOnce) {
    EXPECT_EQ(system_->wakeward("kill"), 0) << "with none running it just ends";
    start_wakeward();
    EXPECT_EQ(system_->wakeward(""), 0) << "a second start hands over and ends";
    // (The running one starts the shell meanwhile: a child counts as it until it becomes the shell.)
    EXPECT_TRUE(wait_until([&] { return system_->wakewards() == 1; }, EVENT_MS));
    EXPECT_EQ(system_->wakeward("kill"), 0);
    EXPECT_TRUE(wait_until([&] { return system_->wakewards() == 0; }, EVENT_MS));
    EXPECT_NE(system_->wakeward_log().find("MESSAGE_EXIT\n"), std::string::npos);
}

TEST_F(Wakeward, AStartThatFindsTheQueueFullNeverReadsIt) {
    start_wakeward();
    // The shell takes four seconds to take a handed-over line: meanwhile nobody reads the queue.
    system_->shell("run", "ORV_STANDIN_ANSWER_DELAY_MS=4000");
    ASSERT_NE(x_.wait_for_window(SHELL_CLASS, EVENT_MS), 0u);
    ASSERT_TRUE(system_->send(14));
    ASSERT_NE(system_->wait_for_log("cmd_line=runsplash\n"), std::string::npos);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(system_->send(17)) << "message " << i;
    // This start's request cannot be written in time; it still does not become a second reader.
    EXPECT_EQ(system_->wakeward(""), 0);
    EXPECT_EQ(system_->wakewards(), 1);
    EXPECT_GE(system_->wait_for_shell_line("word runsplash"), 0);
    EXPECT_NE(system_->wait_for_log("MESSAGE_RUNLOCKEXIT\n"), std::string::npos) << "the first reads on";
    EXPECT_EQ(system_->wakewards(), 1);
}

TEST_F(Wakeward, TwentyStartsTogetherLeaveOneOfEach) {
    system_->wakewards_together(20);
    ASSERT_TRUE(wait_until([&] { return system_->wakewards() == 1; }, EVENT_MS)) << system_->wakewards();
    ASSERT_NE(x_.wait_for_window(SHELL_CLASS, EVENT_MS), 0u) << system_->wakeward_log();
    // Every start's request has been answered once the queue is read empty and the shell's
    // second starts have handed over.
    sleep_ms(3000);
    EXPECT_EQ(system_->wakewards(), 1);
    EXPECT_EQ(system_->shells(), 1);
    EXPECT_EQ(x_.windows_of_class(SHELL_CLASS).size(), 1u);
}

}  // namespace
