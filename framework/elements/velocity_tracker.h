#pragma once
// Follows one stylus gesture: the press, the recent samples and the velocity they give for
// kinetic scrolling, how long the stylus has been held inside the tap box, and the last step.
#include <cstdint>
#include <deque>

#include "framework/graphics/geometry.h"
#include "framework/skin/input_event.h"

class VelocityTracker {
public:
    // A move is inside the tap box while both |dx| and |dy| from the press are below this.
    static constexpr std::int32_t TAP_BOX = 10;
    static constexpr std::size_t MAX_SAMPLES = 25;
    static constexpr std::uint32_t SAMPLE_WINDOW_MS = 250;
    static constexpr std::uint32_t MIN_SPAN_MS = 50;

    // For presses and releases. A cancelled release has no stylus position and adds no sample.
    void reset(const PointerEvent& event);
    void add_move(const PointerEvent& event);
    // Once a frame: the hold time grows while the stylus rests inside the tap box.
    void tick(double seconds);
    // Newest sample minus the one before; (0, 0) with fewer than two.
    Point last_delta() const;
    // (0, 0) without samples.
    Point last_position() const;

    double velocity_x = 0.0;  // pixels per second, opposite to the motion
    double velocity_y = 0.0;
    double hold_time = -1.0;  // seconds; -1 when no press is held inside the tap box
    PointerEvent press;
    std::deque<PointerEvent> samples;  // oldest first
    bool active = false;
};
