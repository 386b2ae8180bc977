/*
 * Turns press, move and release events into a bounded queue of samples and takes the velocity from
 * the oldest and newest of them. A press starts a new queue; moves join it once the stylus has
 * left the tap box, and hold_time doubles as the flag for that.
 */
#include "framework/elements/velocity_tracker.h"

#include <cstdlib>

namespace {

// Integer pixels per second from a difference over a span, truncated toward zero.
double per_second(std::int32_t from, std::int32_t to, std::int64_t span) {
    // Moving from 100 to 50 within 100 ms gives (100 - 50) * 1000 / 100 = 500.
    return static_cast<double>(((std::int64_t{from} - to) * 1000) / span);
}

}  // namespace

void VelocityTracker::reset(const PointerEvent& event) {
    if (event.down) {
        press = event;
        velocity_x = velocity_y = 0.0;
        hold_time = 0.0;
        samples.assign(1, event);
    } else if (!event.cancelled) {
        add_move(event);  // the release point is the last sample
    }
    active = event.down;
}

void VelocityTracker::add_move(const PointerEvent& event) {
    // Leaving the box is final until the next press: hold_time is -1 from then on, so a stylus
    // that returns inside still counts as moving.
    if (hold_time != -1.0 && std::abs(std::int64_t{event.x} - press.x) < TAP_BOX &&
        std::abs(std::int64_t{event.y} - press.y) < TAP_BOX)
        return;
    hold_time = -1.0;
    samples.push_back(event);
    if (samples.size() > MAX_SAMPLES)
        samples.pop_front();
    // Times are unsigned message times: a difference wraps like the tick counter.
    while (!samples.empty() && static_cast<std::uint32_t>(event.time - samples.front().time) > SAMPLE_WINDOW_MS)
        samples.pop_front();
    const std::uint32_t span = samples.empty() ? 0 : event.time - samples.front().time;
    // The limit also keeps a zero span out of the division below.
    if (span < MIN_SPAN_MS) {
        velocity_x = velocity_y = 0.0;
        return;
    }
    const PointerEvent& oldest = samples.front();
    velocity_x = per_second(oldest.x, event.x, span);
    velocity_y = per_second(oldest.y, event.y, span);
}

void VelocityTracker::tick(double seconds) {
    if (active && hold_time >= 0.0)
        hold_time += seconds;
}

Point VelocityTracker::last_delta() const {
    if (samples.size() < 2)
        return {};
    const PointerEvent& newest = samples.back();
    const PointerEvent& previous = samples[samples.size() - 2];
    return {newest.x - previous.x, newest.y - previous.y};
}

Point VelocityTracker::last_position() const {
    if (samples.empty())
        return {};
    return {samples.back().x, samples.back().y};
}
