#pragma once
// The one packing of an RGB color into a 5-6-5 pixel, shared by the graphics device, the
// graphics layer and the skin compiler: the low bits of each channel are dropped.
#include <cstdint>

constexpr std::uint16_t pack_565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}
