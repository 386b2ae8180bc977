#include "framework/graphics/word_wrap.h"

#include <algorithm>

namespace {

bool is_break(char16_t c) { return c < 33 || c == 0x200B; }

}  // namespace

std::vector<TextLine> wrap_lines(std::u16string_view text, int max_width, const std::vector<int>& extents,
                                 int first_offset) {
    const int length = static_cast<int>(text.size());
    // Extents shorter than the text (a caller's mistake) read as the last width given.
    const auto extent = [&](int k) {
        if (k < 0 || extents.empty()) {
            return 0;
        }
        return extents[std::min<std::size_t>(static_cast<std::size_t>(k), extents.size() - 1)];
    };
    std::vector<int> breaks{-1};
    for (int i = 0; i < length; ++i) {
        if (is_break(text[i])) {
            breaks.push_back(i);
        }
    }
    breaks.push_back(length);

    std::vector<TextLine> lines{{0, 0}};
    const auto end_line = [&](int end, int next_start) {
        lines.back().length = end - lines.back().start;
        lines.push_back({next_start, 0});
    };
    for (std::size_t n = 0; n + 1 < breaks.size(); ++n) {
        const int b = breaks[n];
        const int next = breaks[n + 1];
        for (int j = std::max(b, 0); j < next; ++j) {
            const int start = lines.back().start;
            if (text[j] == u'\n') {
                end_line(j, j + 1);
                continue;
            }
            const int width = extent(j) - extent(start - 1);
            const int taken = lines.size() == 1 ? first_offset : 0;
            if (taken + width <= max_width) {
                continue;
            }
            const int word = extent(next - 1) - extent(b);
            if (word > max_width) {
                // Fits on no line: cut before j, but a line keeps at least one code unit.
                if (j > start || taken != 0) {
                    end_line(j, j);
                }
            } else {
                // The word goes to a new line; the break character before it is dropped.
                const int s = std::max(b, start);
                if (s > start || taken != 0) {
                    end_line(s, b + 1);
                }
            }
        }
    }
    if (lines.back().start != length) {
        lines.back().length = length - lines.back().start;
    }
    return lines;
}
