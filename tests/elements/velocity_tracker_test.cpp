// The velocity tracker fed with stylus sequences; every expected velocity is worked out from
// (oldest - newest) * 1000 / span in integers.
#include "framework/elements/velocity_tracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Replays short stylus sequences into a fresh tracker and compares its velocity, hold time, kept
// samples and active flag with worked values. A table covers the tap box, the 250 ms window, the
// 50 ms minimum and cancelled releases, with feed() turning each row into a tracker call. Two
// further tests call the tracker directly for the limit on samples and for the life of the hold
// time.
enum class Kind { Press, Move, Release, Cancel, Tick };

// A Tick uses only time, as the length of the step; for the other kinds it is the moment of the
// event.
struct Sample {
    Kind kind;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t time = 0;  // ms; for Tick the seconds are time / 1000
};

// sample_count is what remains after dropping, not what was fed. active is true only for sequences
// that end with the stylus still down.
struct Case {
    const char* name;
    std::vector<Sample> samples;
    double velocity_x;
    double velocity_y;
    double hold_time;
    std::size_t sample_count;
    bool active = false;
};

// Press, release and cancel all go through reset(), which tells them apart by the last two flags
// of the event. Dividing by 1000.0 keeps the fraction: a Tick of 250 gives 0.25 seconds.
void feed(VelocityTracker& t, const Sample& s) {
    const PointerEvent e{s.x, s.y, s.time, s.kind == Kind::Press, s.kind == Kind::Cancel};
    switch (s.kind) {
    case Kind::Press:
    case Kind::Release:
    case Kind::Cancel: t.reset(e); break;
    case Kind::Move: t.add_move(e); break;
    case Kind::Tick: t.tick(s.time / 1000.0); break;
    }
}

// Velocity is oldest minus newest, so a move to the right or down comes out negative. In the
// truncation case -13000 / 70 gives -185, where rounding down would give -186. In the dropping
// case the release at 451 puts the limit at 201, so even the sample at 200 goes and a single one
// gives no velocity.
TEST(VelocityTracker, SequencesGiveTheVelocityAndHoldOfTheirSamples) {
    const Case cases[] = {
        {"a tap released 9 pixels away keeps the hold",
         {{Kind::Press, 100, 100, 1000},
          {Kind::Tick, 0, 0, 250},
          {Kind::Move, 109, 91, 1100},
          {Kind::Tick, 0, 0, 125},
          {Kind::Release, 109, 109, 1300},
          {Kind::Tick, 0, 0, 500}},
         0.0,
         0.0,
         0.375,
         1},
        {"exactly 10 pixels leaves the tap box",
         {{Kind::Press, 100, 100, 1000}, {Kind::Move, 110, 100, 1100}, {Kind::Tick, 0, 0, 500}},
         (100 - 110) * 1000 / 100,
         0.0,
         -1.0,
         2,
         true},
        {"coming back inside does not restore the hold",
         {{Kind::Press, 0, 0, 0}, {Kind::Move, 0, 30, 100}, {Kind::Move, 0, 2, 200}, {Kind::Tick, 0, 0, 500}},
         0.0,
         (0 - 2) * 1000 / 200,
         -1.0,
         3,
         true},
        {"integer truncation toward zero (the move inside the box is no sample)",
         {{Kind::Press, 0, 0, 0}, {Kind::Move, 7, -7, 60}, {Kind::Release, 13, -13, 70}},
         -13000 / 70,
         13000 / 70,
         -1.0,
         2},
        {"a flick shorter than 50 ms gives no velocity",
         {{Kind::Press, 0, 0, 0}, {Kind::Move, 0, 40, 20}, {Kind::Release, 0, 80, 49}},
         0.0,
         0.0,
         -1.0,
         3},
        {"samples more than 250 ms older than the newest are dropped",
         {{Kind::Press, 0, 0, 0}, {Kind::Move, 0, 50, 100}, {Kind::Move, 0, 100, 200}, {Kind::Release, 0, 100, 451}},
         0.0,
         0.0,
         -1.0,
         1},
        {"the window keeps a sample exactly 250 ms old",
         {{Kind::Press, 0, 0, 0}, {Kind::Move, 0, 50, 100}, {Kind::Move, 0, 100, 350}},
         0.0,
         (50 - 100) * 1000 / 250,
         -1.0,
         2,
         true},
        {"a cancelled release adds no sample",
         {{Kind::Press, 200, 200, 0}, {Kind::Move, 200, 260, 100}, {Kind::Cancel, -1000000, -1000000, 150}},
         0.0,
         (200 - 260) * 1000 / 100,
         -1.0,
         2},
        {"a cancelled release at (0, 0) adds no sample either",
         {{Kind::Press, 200, 200, 0}, {Kind::Move, 200, 260, 100}, {Kind::Cancel, 0, 0, 150}},
         0.0,
         -600.0,
         -1.0,
         2},
        {"a new press starts over",
         {{Kind::Press, 0, 0, 0}, {Kind::Move, 0, 90, 100}, {Kind::Press, 5, 5, 200}, {Kind::Tick, 0, 0, 250}},
         0.0,
         0.0,
         0.25,
         1,
         true},
    };
    for (const Case& c : cases) {
        VelocityTracker t;
        for (const Sample& s : c.samples)
            feed(t, s);
        // Exact comparison works because the velocities are whole numbers and the ticks, such as
        // 0.25 + 0.125, are exact in binary.
        EXPECT_EQ(t.velocity_x, c.velocity_x) << c.name;
        EXPECT_EQ(t.velocity_y, c.velocity_y) << c.name;
        // -1 means no hold: the stylus has left the tap box or was never pressed.
        EXPECT_EQ(t.hold_time, c.hold_time) << c.name;
        EXPECT_EQ(t.samples.size(), c.sample_count) << c.name;
        EXPECT_EQ(t.active, c.active) << c.name;
    }
}

TEST(VelocityTracker, TheTwentySixthSampleDropsTheFirst) {
    VelocityTracker t;
    t.reset({0, 0, 0, true, false});
    // The first move is already 20 pixels away, outside the tap box, so all 25 count as samples.
    // They end at 125 ms, within the time window, so only the limit of 25 can drop the press.
    for (int i = 1; i <= 25; ++i)
        t.add_move({0, 20 * i, static_cast<std::uint32_t>(5 * i), false, false});
    ASSERT_EQ(t.samples.size(), 25u);
    EXPECT_EQ(t.samples.front().y, 20);
    // Newest (y 500, 125 ms) against oldest (y 20, 5 ms).
    EXPECT_EQ(t.velocity_y, static_cast<double>((20 - 500) * 1000 / 120));
    // The delta is newest minus the one before, 500 - 480, so its sign is opposite to the
    // velocity's.
    EXPECT_EQ(t.last_delta(), (Point{0, 20}));
    EXPECT_EQ(t.last_position(), (Point{0, 500}));
}

TEST(VelocityTracker, HoldTimeGrowsOnlyWhileHeldInsideTheBox) {
    VelocityTracker t;
    EXPECT_EQ(t.hold_time, -1.0);
    EXPECT_EQ(t.last_position(), (Point{0, 0}));
    // Without a press a tick must not start the hold.
    t.tick(1.0);
    EXPECT_EQ(t.hold_time, -1.0);
    // A press moves the hold from -1 to 0, so the two ticks below add up to 0.75.
    t.reset({50, 50, 0, true, false});
    EXPECT_TRUE(t.active);
    // A single sample has nothing before it to differ from.
    EXPECT_EQ(t.last_delta(), (Point{0, 0}));
    t.tick(0.5);
    t.tick(0.25);
    EXPECT_EQ(t.hold_time, 0.75);
    // Released on the spot, inside the box; a tick that still counted would make it 1.75.
    t.reset({50, 50, 800, false, false});
    t.tick(1.0);
    EXPECT_EQ(t.hold_time, 0.75) << "a release keeps the hold reached";
}

}  // namespace
