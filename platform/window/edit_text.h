#pragma once
// The text side of the "Edit" control: where a caret may stand, one step to either side, and
// the rows a text is shown in. A caret never stands inside a surrogate pair or between the
// carriage return and the line feed of a line break, so both move and go away as one.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wm {

// The nearest position at or before pos (clamped to the text) that is not inside a pair.
std::size_t snap_position(std::u16string_view text, std::size_t pos);
// One character (a pair, a line break) after or before a snapped position; the ends stay.
std::size_t next_position(std::u16string_view text, std::size_t pos);
std::size_t previous_position(std::u16string_view text, std::size_t pos);

// A shown row: the code units [start, end); a row that ends in a line break does not hold it.
struct EditRow {
    std::size_t start = 0;
    std::size_t end = 0;
    bool hard_break = false;
};

// Fills extents with the width after each code unit of the text.
using MeasureText = std::function<void(std::u16string_view text, std::vector<int>& extents)>;

// One row for a single-line box. A multi-line box breaks rows at line breaks (CR LF or LF) and
// wraps them to width, after the last blank that fits or else after the last whole character
// that fits (at least one a row).
std::vector<EditRow> layout_rows(std::u16string_view text, bool multiline, int width, const MeasureText& measure);
// The row a position is shown in: a position where a wrapped row ends belongs to the next one.
std::size_t row_of(const std::vector<EditRow>& rows, std::size_t pos);

}  // namespace wm
