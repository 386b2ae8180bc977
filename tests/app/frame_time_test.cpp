/*
 * Checks the arithmetic behind frame timing with plain numbers and no window: the step length made
 * from two tick counts, and the meter's average, color and text. The meter is fed ticks with add
 * and gives an average once it holds two; the color and text functions take their numbers
 * directly.
 */
#include <gtest/gtest.h>

#include "framework/app/frame_meter.h"
#include "framework/app/game_base.h"

namespace {

TEST(FrameSeconds, ClampsTheTickDifference) {
    struct Case {
        DWORD last, now;
        double seconds;
    };
    // Differences are unsigned 32-bit milliseconds, held between 0.001 and 0.1 s. 0x10 -
    // 0xFFFFFFF0 wraps to 0x20, or 32 ms, while 1000 - 2000 wraps to over four billion and ends at
    // 0.1.
    const Case cases[] = {
        {1000, 1000, 0.001},  // two frames in one millisecond
        {1000, 1001, 0.001},        {1000, 1016, 0.016},
        {1000, 1100, 0.1},          {1000, 6000, 0.1},  // a frame after a pause of 5 s
        {0xFFFFFFF0u, 0x10, 0.032},                     // across the wrap of the tick counter
        {2000, 1000, 0.1},                              // a clock that went back counts as a long pause
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(frame_seconds(c.now, c.last), c.seconds) << c.last << " -> " << c.now;
}

TEST(FrameMeter, AveragesTheKeptTicks) {
    struct Case {
        std::vector<std::uint32_t> ticks;
        double average;
    };
    // The average is the span divided by the gaps, not by the ticks: eleven ticks from 0 to 200
    // have ten gaps, giving 20.
    const Case cases[] = {
        {{0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200}, 20.0},
        {{0, 25, 50}, 25.0},
        {{0, 33, 66, 100}, 100.0 / 3},
    };
    for (const Case& c : cases) {
        FrameMeter meter;
        for (std::uint32_t t : c.ticks)
            meter.add(t);
        double average = 0;
        ASSERT_TRUE(meter.average(average));
        EXPECT_DOUBLE_EQ(average, c.average);
    }
}

TEST(FrameMeter, KeepsOnlyTheNewestTwentyAndNeedsTwo) {
    FrameMeter meter;
    double average = 0;
    meter.add(5);
    EXPECT_FALSE(meter.average(average));
    // The newest twenty are 1100 to 1290, so 190 / 19 gives 10. Were the 5 still kept, the span
    // would be far longer.
    for (std::uint32_t t = 0; t < 30; ++t)
        meter.add(1000 + t * 10);
    EXPECT_EQ(meter.size(), FrameMeter::CAPACITY);
    ASSERT_TRUE(meter.average(average));
    EXPECT_DOUBLE_EQ(average, 10.0);  // the first tick (5) has gone
}

TEST(FrameMeter, ColorRunsFromGreenThroughYellowToRed) {
    struct Case {
        double ms;
        MeterColor color;
    };
    // Red climbs from 64 to 255 between 20 and 40 ms, then green falls back to 64 by 60 ms.
    // Fractions are cut: 25 ms gives 64 + 191 * 5 / 20 = 111.75, stored as 111.
    const Case cases[] = {
        {5, {64, 255, 64, 255}},   {19.9, {64, 255, 64, 255}}, {20, {64, 255, 64, 255}},  {25, {111, 255, 64, 255}},
        {30, {159, 255, 64, 255}}, {40, {255, 255, 64, 255}},  {50, {255, 159, 64, 255}}, {59.9, {255, 64, 64, 255}},
        {60, {255, 64, 64, 255}},  {500, {255, 64, 64, 255}},
    };
    for (const Case& c : cases) {
        const MeterColor got = frame_meter_color(c.ms);
        EXPECT_EQ(got, c.color) << c.ms << " ms gave " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
}

TEST(FrameMeter, TextShowsTenthsAndKilopixels) {
    // Kilopixels are cut, not rounded: 153600 gives 153 and 999 gives 0. A false flag puts the
    // time in brackets.
    EXPECT_EQ(frame_meter_text(20.0, true, 153600), u"20.0 ms 153 Kp");
    EXPECT_EQ(frame_meter_text(100.0 / 3, false, 999), u"[33.3 ms] 0 Kp");
    EXPECT_EQ(frame_meter_text(25.0, true, 307200), u"25.0 ms 307 Kp");
}

}  // namespace
