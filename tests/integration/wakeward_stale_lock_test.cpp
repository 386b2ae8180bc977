// The background companion's lock state outlives a shell it did not start: when that shell dies
// locked, the power button must still bring the lock panel up.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>

#include "wakeward_system.h"
#include "x11_session.h"

namespace {

constexpr int EVENT_MS = 15000;
const char* const SHELL_CLASS = "FacetorClass_Brisavel";

class WakewardStaleLock : public testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok())
            GTEST_SKIP() << "no X display";
        turn_ = std::make_unique<ScreenTurn>();
        system_ = std::make_unique<WakewardSystem>();
        system_->wakeward("", true);
        ASSERT_NE(system_->wait_for_log("WinMain 1\n"), std::string::npos) << system_->wakeward_log();
    }
    void TearDown() override { system_.reset(); }

    // A shell started by hand, not by the background program, that locks and then dies.
    void shell_dies_locked(bool kill_it) {
        system_->shell("lock");
        const unsigned long window = x_.wait_for_window(SHELL_CLASS, EVENT_MS);
        ASSERT_NE(window, 0u);
        ASSERT_NE(system_->wait_for_log("MESSAGE_RUNLOCKDONE\n"), std::string::npos) << system_->wakeward_log();
        if (kill_it) {
            for (const int pid : system_->processes(WakewardSystem::SHELL))
                kill(pid, SIGKILL);
        } else {
            x_.request_close(window);
        }
        ASSERT_TRUE(
            wait_until([&] { return system_->shells() == 0 && x_.windows_of_class(SHELL_CLASS).empty(); }, EVENT_MS));
    }

    std::unique_ptr<ScreenTurn> turn_;
    X11Session x_;
    std::unique_ptr<WakewardSystem> system_;
};

// The power-off code 15 itself, as the issue saw it; the power button, which suspends the phone at
// once (code 19) since the lock screen released unattended mode; and the arc (code 18), which
// would otherwise start a shell with "lockoff" that only says "Please run links".
TEST_F(WakewardStaleLock, ACodeAfterTheShellDiedLockedActsAsUnlocked) {
    struct Round {
        const char* what;
        bool kill_it;
        int code;  // 0: the power button
        const char* start_line;
    };
    for (const Round& round :
         {Round{"code 15, shell killed", true, 15, "start lock"}, Round{"button, shell closed", false, 0, "start lock"},
          Round{"arc, shell killed", true, 18, "start run"}}) {
        SCOPED_TRACE(round.what);
        shell_dies_locked(round.kill_it);
        const std::size_t logged = system_->wakeward_log().size();
        const int lines = static_cast<int>(system_->shell_lines().size());
        if (round.code == 0)
            ASSERT_EQ(system_->devicectl("power off").code, 0);
        else
            ASSERT_TRUE(system_->send(round.code));
        const int start = system_->wait_for_shell_line(round.start_line, lines);
        ASSERT_GE(start, lines) << system_->wakeward_log().substr(logged);
        EXPECT_EQ(system_->shell_lines()[lines], round.start_line) << "the first start after the death";
        EXPECT_NE(system_->wait_for_log("locked without a shell window: unlocked\n", logged), std::string::npos)
            << system_->wakeward_log().substr(logged);
        if (std::string(round.start_line) == "start lock") {
            EXPECT_GT(system_->wait_for_shell_line("locked", start), start);
            EXPECT_NE(system_->wait_for_log("MESSAGE_RUNLOCKDONE\n", logged), std::string::npos);
        }
        // The started shell is watched: ending it unlocks, so the next round starts as this one.
        const unsigned long window = x_.wait_for_window(SHELL_CLASS, EVENT_MS);
        ASSERT_NE(window, 0u);
        x_.request_close(window);
        ASSERT_NE(system_->wait_for_log("PROCESS EXIT\n", logged), std::string::npos) << system_->wakeward_log();
        ASSERT_TRUE(wait_until([&] { return system_->shells() == 0; }, EVENT_MS));
        ASSERT_EQ(system_->devicectl("power on").code, 0);
    }
}

// While the locked shell's window runs, the lock state holds: a power-off is ignored.
TEST_F(WakewardStaleLock, ALiveLockedShellKeepsTheLock) {
    system_->shell("lock");
    ASSERT_NE(x_.wait_for_window(SHELL_CLASS, EVENT_MS), 0u);
    ASSERT_NE(system_->wait_for_log("MESSAGE_RUNLOCKDONE\n"), std::string::npos) << system_->wakeward_log();
    const std::size_t logged = system_->wakeward_log().size();
    ASSERT_TRUE(system_->send(15));
    sleep_ms(1000);
    EXPECT_EQ(system_->wakeward_log().substr(logged), "");
    EXPECT_EQ(system_->shells(), 1);
}

}  // namespace
