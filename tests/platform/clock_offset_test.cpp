// The running wall clock shifted by ORVANE_CLOCK_OFFSET: the reading is the host's time plus the
// offset and goes on running; a text that is no number of seconds leaves it unshifted, and a
// stopped clock stays stopped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/kernel.h"

namespace {

constexpr LONGLONG SECONDS_1601_TO_1970 = 11644473600LL;
constexpr LONGLONG TICKS_PER_SECOND = 10000000;

class ClockOffset : public testing::Test {
protected:
    void TearDown() override {
        unsetenv("ORVANE_CLOCK_OFFSET");
        unsetenv("ORVANE_CLOCK");
    }
};

// The system time read now, in seconds since 1970, less the host's.
LONGLONG shift_seconds() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const LONGLONG host = static_cast<LONGLONG>(std::time(nullptr));
    FILETIME file{};
    EXPECT_TRUE(SystemTimeToFileTime(&now, &file));
    const auto ticks = static_cast<LONGLONG>((static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
    return ticks / TICKS_PER_SECOND - SECONDS_1601_TO_1970 - host;
}

TEST_F(ClockOffset, TheRunningClockIsShiftedByTheOffset) {
    struct Case {
        const char* text;
        LONGLONG shift;
    };
    for (const Case& c : {Case{"25", 25}, Case{"-3600", -3600}, Case{"86400", 86400}, Case{"", 0}, Case{"soon", 0},
                          Case{"12s", 0}, Case{"99999999999999999999", 0}}) {
        setenv("ORVANE_CLOCK_OFFSET", c.text, 1);
        EXPECT_LE(std::llabs(shift_seconds() - c.shift), 2) << c.text;  // read moments apart
    }
}

TEST_F(ClockOffset, AStoppedClockStaysStopped) {
    setenv("ORVANE_CLOCK", "2026-05-14 09:41", 1);
    setenv("ORVANE_CLOCK_OFFSET", "120", 1);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_EQ(local.wHour, 9);
    EXPECT_EQ(local.wMinute, 41);
}

}  // namespace
