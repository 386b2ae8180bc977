#pragma once
// Line breaking from cumulative per-code-unit extents; measures nothing itself.
#include <cstdint>
#include <string_view>
#include <vector>

struct TextLine {
    std::int32_t start;   // first code unit
    std::int32_t length;  // code units
    friend bool operator==(TextLine a, TextLine b) = default;
};

// Breaks text into lines no wider than max_width, breaking after blanks and controls (below
// U+0021) and U+200B; line feeds end lines, and a word wider than a line is cut. extents[k] is
// the width of the first k + 1 code units; first_offset is the width already taken on the first
// line. Never empty.
std::vector<TextLine> wrap_lines(std::u16string_view text, int max_width, const std::vector<int>& extents,
                                 int first_offset);
