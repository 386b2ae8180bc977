#pragma once
// The frame-time box shown while logging is on: the average time of recent frames and the
// pixels held by surfaces, colored from green (fast) through yellow to red (slow).
#include <cstdint>
#include <deque>
#include <string>

struct MeterColor {
    std::uint8_t r, g, b, a;
    bool operator==(const MeterColor&) const = default;
};

class FrameMeter {
public:
    // Most recent frame times kept for the average.
    static constexpr std::size_t CAPACITY = 20;

    void add(std::uint32_t tick);
    void clear() { ticks_.clear(); }
    std::size_t size() const { return ticks_.size(); }
    // Milliseconds per frame over the kept ticks; needs two of them.
    bool average(double& milliseconds) const;

private:
    std::deque<std::uint32_t> ticks_;
};

MeterColor frame_meter_color(double average_ms);
// "[20.0 ms] 153 Kp": the brackets mark a frame after which nothing moves any more.
std::u16string frame_meter_text(double average_ms, bool animating, std::int32_t allocated_pixels);
