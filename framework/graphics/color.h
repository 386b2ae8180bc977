#pragma once
// Colors as the skin and the elements hold them: four bytes R, G, B, A.
#include <cstdint>

#include "framework/graphics/pixel_ops.h"

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend constexpr bool operator==(Rgba x, Rgba y) = default;
};

// The 5-6-5 pixel of a color; alpha is ignored.
constexpr std::uint16_t fill_color(Rgba c) { return pixel_565(c.r, c.g, c.b); }
