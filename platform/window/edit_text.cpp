/*
 * Works out caret stops and display rows for UTF-16 text purely from indexes, keeping no state
 * between calls. splits_pair decides which positions a caret may not take, and the snapping, the
 * stepping and the wrapping all rest on it. layout_rows goes through the text line by line and
 * cuts each line into rows with the caller's measuring function. The list it returns is what
 * row_of searches to turn a position back into a row.
 */
#include "platform/window/edit_text.h"

#include <algorithm>

namespace wm {

namespace {

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// True when the units at pos - 1 and pos belong together.
bool splits_pair(std::u16string_view text, std::size_t pos) {
    if (pos == 0 || pos >= text.size())
        return false;
    const char16_t before = text[pos - 1];
    const char16_t after = text[pos];
    return (is_high(before) && is_low(after)) || (before == u'\r' && after == u'\n');
}

// The end of the line that starts at start, and where the next one starts.
void line_at(std::u16string_view text, std::size_t start, std::size_t& end, std::size_t& next) {
    end = start;
    // A carriage return without a line feed after it is ordinary text and does not end the line.
    while (end < text.size() && text[end] != u'\n' &&
           !(text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n'))
        ++end;
    // next stays equal to end only when the text has run out, which layout_rows takes as its sign
    // to stop. For "a\r\nb" from 0, end is 1 and next is 3.
    next = end;
    if (next < text.size())
        next += text[next] == u'\r' ? 2 : 1;
}

// Where a row of the line [start, end) that must fit width ends.
std::size_t wrap_end(std::u16string_view text, std::size_t start, std::size_t end, int width,
                     const MeasureText& measure, std::vector<int>& extents) {
    measure(text.substr(start, end - start), extents);
    std::size_t fit = 0;
    while (fit < extents.size() && extents[fit] <= width)
        ++fit;
    if (start + fit >= end)
        return end;
    std::size_t cut = start + fit;
    // A blank where the room ends stays at the end of the row.
    if (text[cut] == u' ')
        return cut + 1;
    // In "ab cdef" with room for five units, cut is 5 and the blank is at 2, so the row ends at 3
    // and "cdef" opens the next one.
    for (std::size_t i = cut; i > start; --i)
        if (text[i - 1] == u' ')
            return i;
    cut = snap_position(text, cut);
    // Snapping can fall back to the start when not even the first character fits. Taking that
    // character anyway keeps the loop in layout_rows moving; an empty row would repeat forever.
    if (cut <= start)
        cut = next_position(text, start);
    return cut;
}

}  // namespace

std::size_t snap_position(std::u16string_view text, std::size_t pos) {
    pos = std::min(pos, text.size());
    return splits_pair(text, pos) ? pos - 1 : pos;
}

std::size_t next_position(std::u16string_view text, std::size_t pos) {
    pos = snap_position(text, pos);
    if (pos >= text.size())
        return text.size();
    return splits_pair(text, pos + 1) ? pos + 2 : pos + 1;
}

std::size_t previous_position(std::u16string_view text, std::size_t pos) {
    pos = snap_position(text, pos);
    if (pos == 0)
        return 0;
    return splits_pair(text, pos - 1) ? pos - 2 : pos - 1;
}

std::vector<EditRow> layout_rows(std::u16string_view text, bool multiline, int width, const MeasureText& measure) {
    if (!multiline)
        return {EditRow{0, text.size(), false}};
    std::vector<EditRow> rows;
    std::vector<int> extents;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = 0, next = 0;
        line_at(text, start, end, next);
        std::size_t row_start = start;
        while (row_start < end) {
            const std::size_t row_end = wrap_end(text, row_start, end, width, measure, extents);
            rows.push_back(EditRow{row_start, row_end, false});
            row_start = row_end;
        }
        // An empty line still gets a row for the caret. "a\n" gives [0, 1) and then the empty row
        // [2, 2).
        if (row_start == start)
            rows.push_back(EditRow{start, start, false});
        rows.back().hard_break = next != end;
        if (next == end)
            return rows;
        start = next;
    }
}

std::size_t row_of(const std::vector<EditRow>& rows, std::size_t pos) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EditRow& row = rows[i];
        if (pos < row.end || (pos == row.end && (row.hard_break || i + 1 == rows.size())))
            return i;
    }
    // Positions past the last row count as being in it.
    return rows.empty() ? 0 : rows.size() - 1;
}

}  // namespace wm
