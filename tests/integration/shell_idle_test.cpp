// The shell at rest under Xvfb, with no input at all: the live icons of the home page follow what
// the console sets and the clock's next minute within one status refresh, and a page whose
// values stay the same draws no frame.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>

#include "console_run.h"
#include "shell_program.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr Cell MESSAGES{2, 0};
constexpr Cell CLOCK{3, 1};

constexpr int REFRESH_MS = 5000;  // the home form's status refresh
constexpr int SLACK_MS = 3000;    // a frame and the screen read on a loaded machine
// The device clock starts this many seconds before a minute ends: time for the start, two idle
// refreshes and the new count, within the 60 seconds the shell is given.
constexpr int LEAD_SECONDS = 40;

class ShellIdleTest : public ShellProgramTest {
protected:
    ShellIdleTest() : ShellProgramTest(Skins::Shipped) {}
    void TearDown() override {
        ShellProgramTest::TearDown();
        unsetenv("ORVANE_CLOCK_OFFSET");
    }
    // Sets the device clock, for the programs started from now on, LEAD_SECONDS before the end
    // of a minute; answers when that minute ends.
    static Clock::time_point clock_before_minute_end() {
        const auto now = static_cast<long>(std::time(nullptr));
        const long offset = ((60 - LEAD_SECONDS) - now % 60 + 60) % 60;
        setenv("ORVANE_CLOCK_OFFSET", std::to_string(offset).c_str(), 1);
        return Clock::now() + std::chrono::seconds(LEAD_SECONDS);
    }
    static int cell_changes(const Screen& a, const Screen& b, Cell cell) {
        return differing(a, b, cell.column * CELL_WIDTH, (cell.column + 1) * CELL_WIDTH, cell.row * CELL_HEIGHT,
                         (cell.row + 1) * CELL_HEIGHT);
    }
    // The shell's log lines of painted program icons: each frame drawn over the page adds some.
    std::size_t painted_icons() const {
        // The log is UTF-16 text; its ASCII is all that is looked for.
        const std::string bytes = device_.read_file(u"\\Temp\\Brisavel.exe.txt");
        std::string text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i + 1] == 0)
                text.push_back(bytes[i]);
        std::istringstream log(text);
        std::size_t count = 0;
        for (std::string line; std::getline(log, line);)
            count += line == "paint" || line == "paint\r";
        return count;
    }
    bool console(const std::string& arguments) { return run_devicectl(device_.root(), arguments).code == 0; }
};

TEST_F(ShellIdleTest, LiveIconsFollowThePhoneAndTheClockWhileNothingElseDraws) {
    ASSERT_TRUE(console("unread sms 0"));
    ASSERT_TRUE(console("reg set 'HKEY_CURRENT_USER\\Software\\Orvane' Log dword 1"));
    const Clock::time_point minute_end = clock_before_minute_end();
    start_shell();
    const Screen rest = screen();
    ASSERT_FALSE(rest.empty());
    ASSERT_GT(painted_icons(), 0u) << "the log shows no painted icon";

    // Two refreshes that read the same values draw nothing.
    const std::size_t painted = painted_icons();
    sleep_ms(2 * REFRESH_MS + 1000);
    EXPECT_EQ(painted_icons(), painted) << "the resting page drew frames";
    EXPECT_EQ(differing(rest, screen(), 0, SCREEN_WIDTH, 40, SCREEN_HEIGHT), 0);

    // A count set from the console shows within one refresh period.
    ASSERT_TRUE(console("unread sms 7"));
    const Clock::time_point set = Clock::now();
    EXPECT_TRUE(wait_until([&] { return cell_changes(rest, screen(), MESSAGES) > 0; }, REFRESH_MS + SLACK_MS))
        << "the Messages icon still shows no count";
    EXPECT_LT(Clock::now() - set, std::chrono::milliseconds(REFRESH_MS + SLACK_MS));
    EXPECT_GT(painted_icons(), painted) << "the log does not show the frames drawn";
    const Screen counted = screen();
    ASSERT_LT(Clock::now(), minute_end) << "the shell took too long to start; the minute ended before the check";
    EXPECT_EQ(cell_changes(rest, counted, CLOCK), 0) << "the clock changed within its minute";

    // The clock shows the next minute within one refresh period after it began.
    std::this_thread::sleep_until(minute_end + std::chrono::milliseconds(200));
    EXPECT_TRUE(wait_until([&] { return cell_changes(counted, screen(), CLOCK) > 0; }, REFRESH_MS + SLACK_MS))
        << "the clock icon kept the minute it was drawn in";
    EXPECT_LT(Clock::now() - minute_end, std::chrono::milliseconds(REFRESH_MS + SLACK_MS));
}

}  // namespace
