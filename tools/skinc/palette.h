#pragma once
// A skin drawn in other colors: each color of the source and of its SVG art and what it becomes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Recolor {
    std::array<std::uint8_t, 3> from{};
    std::array<std::uint8_t, 3> to{};
};
using Palette = std::vector<Recolor>;

// Lines "#rrggbb #rrggbb" (anything after the pair is a remark); blank lines and lines of "#"
// and a blank are remarks. SourceError names the line of any other.
Palette parse_palette(const std::string& text);
// Every "#rrggbb" of the text that the palette names (letters in either case), each replaced
// once: the first pair that names a color wins, and a color put in is not replaced again.
std::string recolor_text(const std::string& text, const Palette& palette);
// The palette's color for red, green and blue, or them unchanged.
std::array<std::uint8_t, 3> recolor(const std::array<std::uint8_t, 3>& rgb, const Palette& palette);
