// The shell program under Xvfb on throw-away devices: a second start's "lock" puts the lock
// panel up, the knob slid by the stylus takes it down, a half slide does not, and many
// simultaneous starts leave one shell.
#include "shell_program.h"

namespace {

TEST_F(ShellProgramTest, LockFromASecondStartAndTheKnobSlidToTheEdgeUnlocks) {
    start("run");
    const unsigned long window = shell_window();
    ASSERT_NE(window, 0u);
    std::future<int>& second = start("lock");
    ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(second.get(), 0);
    ASSERT_EQ(next_code(START_MS), MESSAGE_RUNLOCKDONE);

    slide_knob(window, 200);  // half way: it springs back
    EXPECT_EQ(next_code(1500), -1);
    sleep_ms(500);
    slide_knob(window, 476);
    EXPECT_EQ(next_code(5000), MESSAGE_RUNLOCKEXIT);
}

TEST_F(ShellProgramTest, TwentySimultaneousStartsLeaveOneShell) {
    for (int i = 0; i < 20; ++i)
        start("run");
    ASSERT_NE(shell_window(), 0u);
    // Every start but the one that shows the shell hands its word over and ends.
    EXPECT_TRUE(wait_until(
        [&] {
            int ended = 0;
            for (auto& run : runs_)
                ended += run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            return ended == 19;
        },
        START_MS));
    sleep_ms(500);
    EXPECT_EQ(x_.windows_of_class(SHELL_CLASS).size(), 1u);
}

}  // namespace
