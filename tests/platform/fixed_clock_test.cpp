// The wall clock stopped by ORVANE_CLOCK: every reading gives the named local time, the system
// time is that moment in UTC, time texts follow it, and a text that names no time leaves the
// clock running.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/kernel.h"
#include "platform/locale.h"

namespace {

// Seconds from the FILETIME epoch, 1601-01-01, to the Unix epoch, 1970-01-01: 134774 days of 86400
// seconds.
constexpr LONGLONG SECONDS_1601_TO_1970 = 11644473600LL;

// Removes the variable after each test, also when an ASSERT has left the body early, so a stopped
// clock can't leak into the next test.
class FixedClock : public testing::Test {
protected:
    void TearDown() override { unsetenv("ORVANE_CLOCK"); }
};

// Joins both halves into one count of 100 ns units, so two times can be compared and subtracted as
// plain numbers.
LONGLONG ticks(const SYSTEMTIME& time) {
    FILETIME file{};
    EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

TEST_F(FixedClock, EveryReadingGivesTheNamedLocalTime) {
    struct Case {
        const char* text;
        WORD hour, minute, second;
    };
    for (const Case& c : {Case{"2026-05-14 09:41", 9, 41, 0}, Case{"2026-05-14 09:41:07", 9, 41, 7},
                          Case{"2026-05-14T23:59:59", 23, 59, 59}}) {
        setenv("ORVANE_CLOCK", c.text, 1);
        SYSTEMTIME first{};
        GetLocalTime(&first);
        // A running clock would move on by about 20 ms here, so equal ticks show that it stands
        // still.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SYSTEMTIME second{};
        GetLocalTime(&second);
        EXPECT_EQ(ticks(first), ticks(second)) << c.text;
        EXPECT_EQ(first.wYear, 2026) << c.text;
        EXPECT_EQ(first.wMonth, 5) << c.text;
        EXPECT_EQ(first.wDay, 14) << c.text;
        EXPECT_EQ(first.wDayOfWeek, 4) << c.text;  // a Thursday
        EXPECT_EQ(first.wHour, c.hour) << c.text;
        EXPECT_EQ(first.wMinute, c.minute) << c.text;
        EXPECT_EQ(first.wSecond, c.second) << c.text;
        EXPECT_EQ(first.wMilliseconds, 0) << c.text;
    }
}

TEST_F(FixedClock, SystemTimeIsThatMomentInUtcAndTimeTextsFollowIt) {
    setenv("ORVANE_CLOCK", "2026-05-14 09:41", 1);
    SYSTEMTIME local{};
    SYSTEMTIME system{};
    GetLocalTime(&local);
    GetSystemTime(&system);
    FILETIME local_file{};
    FILETIME utc{};
    // The expected UTC comes from the local reading by way of the zone conversion, so the test
    // holds in whatever zone the host has.
    ASSERT_TRUE(SystemTimeToFileTime(&local, &local_file));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local_file, &utc));
    SYSTEMTIME expected{};
    ASSERT_TRUE(FileTimeToSystemTime(&utc, &expected));
    EXPECT_EQ(ticks(system), ticks(expected));

    char16_t buffer[32] = {};
    // A null time means now, and the quoted colon is literal, so no language's separator can
    // change the text.
    ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, u"HH':'mm", buffer, 32), 0);
    EXPECT_EQ(std::u16string(buffer), u"09:41");
}

TEST_F(FixedClock, ATextThatNamesNoTimeLeavesTheClockRunning) {
    for (const char* text : {"", "tomorrow", "2026-05-14", "2026-13-01 09:41", "2026-02-30 09:41", "2026-05-14 24:00",
                             "2026-05-14 09:41:", "2026-05-14 09:41 pm", "2026-05-14_09:41"}) {
        setenv("ORVANE_CLOCK", text, 1);
        SYSTEMTIME now{};
        GetSystemTime(&now);
        // Unix seconds moved to the 1601 epoch, then times 10000000 for 100 ns units. std::time
        // drops the fraction, one more reason for a tolerance.
        const LONGLONG host = (static_cast<LONGLONG>(std::time(nullptr)) + SECONDS_1601_TO_1970) * 10000000;
        EXPECT_LT(std::llabs(ticks(now) - host), 60LL * 10000000) << text;  // read moments apart
    }
}

}  // namespace
