// The shell's secondary forms under Xvfb with the real shell on a throw-away device: the
// gesture tutorial shown by "runsplash", shown once however often it is asked for, closed by
// the lock panel, and its back button ending the shell.
#include "shell_program.h"

namespace {

// The tutorial's background in the shell's test skin, seen below its rows.
const std::uint16_t TUTORIAL = pack({10, 40, 40});
constexpr int FREE_X = 470, FREE_Y = 630;

using FormsProgramTest = ShellProgramTest;

TEST_F(FormsProgramTest, TutorialShowsOnceAndTheLockPanelClosesIt) {
    start("run");
    const unsigned long window = shell_window();
    ASSERT_NE(window, 0u);
    x_.raise(window);
    sleep_ms(500);
    ASSERT_NE(pixel(window, FREE_X, FREE_Y), TUTORIAL) << "the home form looks like the tutorial";

    for (int ask = 0; ask < 2; ++ask) {
        std::future<int>& again = start("runsplash");
        ASSERT_EQ(again.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(again.get(), 0);
        EXPECT_TRUE(wait_until([&] { return pixel(window, FREE_X, FREE_Y) == TUTORIAL; }, START_MS)) << ask;
    }

    // Locking closes every secondary form; once unlocked, the home form shows again, which it
    // would not if the second request had stacked the tutorial twice.
    std::future<int>& lock = start("lock");
    ASSERT_EQ(lock.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(next_code(START_MS), MESSAGE_RUNLOCKDONE);
    sleep_ms(500);
    slide_knob(window, 476);
    ASSERT_EQ(next_code(5000), MESSAGE_RUNLOCKEXIT);
    EXPECT_TRUE(wait_until([&] { return pixel(window, FREE_X, FREE_Y) != TUTORIAL; }, START_MS));
    sleep_ms(1000);
    EXPECT_NE(pixel(window, FREE_X, FREE_Y), TUTORIAL);
}

TEST_F(FormsProgramTest, TheTutorialsBackButtonEndsTheShell) {
    std::future<int>& shell = start("runsplash");
    const unsigned long window = shell_window();
    ASSERT_NE(window, 0u);
    x_.raise(window);
    ASSERT_TRUE(wait_until([&] { return pixel(window, FREE_X, FREE_Y) == TUTORIAL; }, START_MS));
    x_.click(window, 40, 20);  // "btnBack", 80 by 40 at the top left
    ASSERT_EQ(shell.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(shell.get(), 0);
    EXPECT_TRUE(x_.windows_of_class(SHELL_CLASS).empty());
}

}  // namespace
