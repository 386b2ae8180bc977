// DrawTextW: lines, alignment, ellipsis and clipping over the text engine.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_objects.h"

namespace {

// Drops each prefix mark and keeps the unit after it: "&File" gives "File", "a&&b" gives "a&b",
// and a lone "&" at the end stays.
std::u16string strip_prefixes(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// There is at least one line, even for empty text. "a\r\nb" gives "a" and "b", and a trailing line
// feed adds an empty line that counts towards the height. In single mode the breaks stay in the
// text.
std::vector<std::u16string> split_lines(const std::u16string& text, bool single) {
    if (single) {
        return {text};
    }
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n') {
            lines.emplace_back();
        } else if (c != u'\r') {
            lines.back() += c;
        }
    }
    return lines;
}

// Cuts the line so that it and a trailing "..." fit the width.
std::u16string with_ellipsis(GdiFont& font, const std::u16string& line, int width, int& line_width) {
    std::vector<int> extents(line.size());
    line_width = font.measure(line, extents.data());
    if (line_width <= width) {
        return line;
    }
    static constexpr std::u16string_view DOTS = u"...";
    const int dots_width = font.measure(DOTS, nullptr);
    std::size_t keep = 0;
    // extents[i] is the width up to and including unit i. With extents 10, 20, 30, 40, dots of 9
    // and a width of 32, 20 + 9 fits and 30 + 9 does not, so two units stay and the cut line is 29
    // wide.
    while (keep < line.size() && extents[keep] + dots_width <= width) {
        ++keep;
    }
    if (keep > 0 && line[keep - 1] >= 0xD800 && line[keep - 1] < 0xDC00) {
        --keep;  // never split a surrogate pair
    }
    std::u16string cut = line.substr(0, keep);
    cut += DOTS;
    // With nothing kept, the dots stand alone and may still be wider than the box; the clip then
    // cuts them.
    line_width = (keep > 0 ? extents[keep - 1] : 0) + dots_width;
    return cut;
}

}  // namespace

// Returns the height of all lines, also when nothing is drawn, and 0 for a null argument or an
// unknown context.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    DcState state;
    if (text == nullptr || rect == nullptr || !gdi_dc_state(dc, state)) {
        return 0;
    }
    // A negative count means the text ends at its terminator.
    std::u16string_view view = count < 0 ? std::u16string_view(text) : std::u16string_view(text, count);
    // Prefixes go before any measuring, so that widths match what is drawn.
    const std::u16string content = (format & DT_NOPREFIX) != 0 ? std::u16string(view) : strip_prefixes(view);
    const bool single = (format & DT_SINGLELINE) != 0;
    GdiFont& font = *state.font;
    const int line_height = font.metrics().tmHeight;
    const int box_width = rect->right - rect->left;
    const bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;

    struct Line {
        std::u16string text;
        int width;
    };
    std::vector<Line> lines;
    int widest = 0;
    for (std::u16string& t : split_lines(content, single)) {
        Line line{std::move(t), 0};
        if (ellipsis) {
            line.text = with_ellipsis(font, line.text, box_width, line.width);
        } else {
            line.width = font.measure(line.text, nullptr);
        }
        widest = std::max(widest, line.width);
        lines.push_back(std::move(line));
    }
    const int total_height = line_height * static_cast<int>(lines.size());
    // Measuring only moves the right and bottom edges. It returns before the bitmap is looked at,
    // so a context without one can measure too. With an ellipsis flag, the widest line is the one
    // after cutting.
    if ((format & DT_CALCRECT) != 0) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total_height;
        return total_height;
    }
    if (!state.bitmap) {
        return total_height;
    }
    // Even without clipping to the rectangle the clip is held inside the bitmap, because the font
    // engine's draw relies on that.
    RECT clip = (format & DT_NOCLIP) != 0 ? RECT{0, 0, state.bitmap->width, state.bitmap->height} : *rect;
    clip.left = std::max<LONG>(clip.left, 0);
    clip.top = std::max<LONG>(clip.top, 0);
    clip.right = std::min<LONG>(clip.right, state.bitmap->width);
    clip.bottom = std::min<LONG>(clip.bottom, state.bitmap->height);
    if (clip.right <= clip.left || clip.bottom <= clip.top) {
        return total_height;
    }
    int y = rect->top;
    // Vertical alignment applies to single lines only. For a rectangle from 10 to 50 and a line
    // height of 16, y is 10 + (40 - 16) / 2 = 22; a line taller than the box starts above it.
    if (single && (format & DT_VCENTER) != 0) {
        y = rect->top + (rect->bottom - rect->top - line_height) / 2;
    } else if (single && (format & DT_BOTTOM) != 0) {
        y = rect->bottom - line_height;
    }
    const std::uint16_t background = color_565(state.bk_color);
    for (const Line& line : lines) {
        int x = rect->left;
        if ((format & DT_CENTER) != 0) {
            x = rect->left + (box_width - line.width) / 2;
        } else if ((format & DT_RIGHT) != 0) {
            x = rect->right - line.width;
        }
        // The background must be filled before the glyphs, which are blended over it. It covers
        // the line's own width, not the whole box.
        if (state.bk_mode == OPAQUE) {
            for (int r = y; r < y + line_height; ++r) {
                blend_span_565(*state.bitmap, clip, r, x, x + line.width, background, 255);
            }
        }
        font.draw(*state.bitmap, clip, x, y, line.text, state.text_color);
        y += line_height;
    }
    return total_height;
}
