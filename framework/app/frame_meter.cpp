/*
 * Averages the recent frame times and turns the average into the color and text of the meter box.
 */
#include "framework/app/frame_meter.h"

#include <cmath>

void FrameMeter::add(std::uint32_t tick) {
    ticks_.push_back(tick);
    if (ticks_.size() > CAPACITY)
        ticks_.pop_front();
}

bool FrameMeter::average(double& milliseconds) const {
    if (ticks_.size() < 2)
        return false;
    // The ticks bound one interval fewer than their number: 100, 120 and 150 give 50 / 2 = 25 ms.
    // The unsigned difference holds across a wrap of the counter.
    const double span = static_cast<std::uint32_t>(ticks_.back() - ticks_.front());
    milliseconds = span / static_cast<double>(ticks_.size() - 1);
    return true;
}

// The ranges meet without a jump: 30 ms gives red 64 + floor(95.5) = 159 under full green, and at
// 40 ms both are 255.
MeterColor frame_meter_color(double average_ms) {
    auto ramp = [](double fraction) {
        return static_cast<std::uint8_t>(64 + static_cast<int>(std::floor(191 * fraction)));
    };
    if (average_ms >= 60)
        return {255, 64, 64, 255};
    if (average_ms >= 40)
        return {255, ramp(1 - (average_ms - 40) / 20), 64, 255};
    if (average_ms >= 20)
        return {ramp((average_ms - 20) / 20), 255, 64, 255};
    return {64, 255, 64, 255};
}

std::u16string frame_meter_text(double average_ms, bool animating, std::int32_t allocated_pixels) {
    // Cut, not rounded: 16.67 ms becomes 166 tenths and shows as 16.6.
    const auto tenths = static_cast<long long>(average_ms * 10);
    std::string text;
    if (!animating)
        text += "[";
    text += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms";
    if (!animating)
        text += "]";
    text += " " + std::to_string(allocated_pixels / 1000) + " Kp";
    return std::u16string(text.begin(), text.end());
}
