// The built-in "Edit" control: keeps its text, caret and selection; takes typed characters at
// the caret, moves the caret with the arrow keys, Home and End (Shift extends the selection),
// places it with a press and selects with a drag; tells its parent of every change with
// EN_CHANGE, sent while the change is made. It draws itself with the graphics device in the
// font given by WM_SETFONT and the colors its parent answers to WM_CTLCOLOREDIT: one line
// scrolled sideways to the caret, or rows wrapped to its width and scrolled to the caret.
#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"
#include "platform/window/edit_text.h"
#include "platform/window/wm_state.h"

#include <algorithm>
#include <memory>

namespace wm {

namespace {

// Room between the frame and the text.
constexpr int MARGIN = 3;

// Positions count UTF-16 units in the window's text, which is kept in the Window and not here. The
// selection is empty when anchor equals caret, and the anchor may lie after the caret.
struct EditState {
    std::size_t anchor = 0;  // the fixed end of the selection
    std::size_t caret = 0;   // the moving end, where the caret stands
    HFONT font = 0;
    bool shift = false;  // Shift is held, as this control's own key messages say
    bool dragging = false;
    char16_t pending_high = 0;  // the first half of a pair typed as two characters
    int scroll_x = 0;           // pixels of a single line scrolled out on the left
    std::size_t first_row = 0;  // the top row shown of several
};

// Callers hold lock() while they use the map or a reference into it. Looking a handle up with []
// makes a default entry, which stays until WM_NCDESTROY erases it.
std::unordered_map<HWND, EditState>& edit_states() {
    static std::unordered_map<HWND, EditState> m;
    return m;
}

// Hands out a copy, so that callers can measure, draw and send messages without holding the lock.
EditState state_of(HWND hwnd) {
    auto l = lock();
    return edit_states()[hwnd];
}

// Writes the whole state back, so it also overwrites fields changed since the caller took its
// copy. Code that changes a single field works on the map entry under the lock instead.
void store_state(HWND hwnd, const EditState& st) {
    auto l = lock();
    edit_states()[hwnd] = st;
}

std::u16string text_of(HWND hwnd) {
    auto l = lock();
    Window* w = find_window(hwnd);
    return w ? w->text : std::u16string();
}

// Writes to the Window directly rather than through WM_SETTEXT, whose handler would put the caret
// back to 0 and send a notification of its own.
void store_text(HWND hwnd, const std::u16string& text) {
    auto l = lock();
    if (Window* w = find_window(hwnd))
        w->text = text;
}

bool is_multiline(HWND hwnd) { return (static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & ES_MULTILINE) != 0; }

// Characters beyond U+FFFF take two UTF-16 units, a high one followed by a low one: U+1F600 is
// 0xD83D 0xDE00.
bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The send is synchronous: the parent's handler runs before this returns and may read or set the
// control's text. Call it without the lock and after text and state are stored.
void notify_change(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    auto id = static_cast<WORD>(GetWindowLongPtrW(hwnd, GWL_ID));
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), static_cast<LPARAM>(hwnd));
}

// A device context for measuring and drawing in the control's font, with the bitmap it draws
// into (none for measuring).
class EditCanvas {
public:
    // A width or height of 0 gives a plain memory context, enough for measuring. With a real size
    // the context belongs to the surface and is not deleted here.
    EditCanvas(HFONT font, int width, int height) {
        if (width > 0 && height > 0)
            surface_.reset(create_gdi_surface(width, height));
        dc_ = surface_ ? surface_->dc() : CreateCompatibleDC(0);
        owns_dc_ = !surface_;
        if (font)
            SelectObject(dc_, font);
        TEXTMETRICW m{};
        GetTextMetricsW(dc_, &m);
        // Never below 1, even when the metrics could not be read, because visible_rows and
        // position_at divide by it.
        line_height_ = std::max<int>(1, m.tmHeight);
    }
    ~EditCanvas() {
        if (owns_dc_)
            DeleteDC(dc_);
    }
    EditCanvas(const EditCanvas&) = delete;
    EditCanvas& operator=(const EditCanvas&) = delete;

    HDC dc() const { return dc_; }
    int line_height() const { return line_height_; }
    // extents[i] becomes the width from the start of text through unit i, so the entries are
    // running totals and not single character widths.
    void measure(std::u16string_view text, std::vector<int>& extents) const {
        extents.assign(text.size(), 0);
        if (text.empty())
            return;
        SIZE size{};
        int fit = 0;
        GetTextExtentExPointW(dc_, text.data(), static_cast<int>(text.size()), -1, &fit, extents.data(), &size);
    }
    // The width of text[start, pos).
    int width_to(std::u16string_view text, std::size_t start, std::size_t pos) const {
        // Also keeps extents.back() away from an empty vector.
        if (pos <= start)
            return 0;
        std::vector<int> extents;
        measure(text.substr(start, pos - start), extents);
        return extents.back();
    }
    // The function keeps a pointer to this canvas and must not outlive it.
    MeasureText measurer() const {
        return [this](std::u16string_view t, std::vector<int>& e) { measure(t, e); };
    }

private:
    std::unique_ptr<Surface565> surface_;
    HDC dc_ = 0;
    bool owns_dc_ = false;
    int line_height_ = 1;
};

// What one call sees of the control: its text, state, size and rows.
struct EditView {
    // A working copy: changes to text or st take effect once store_text or store_state is called.
    // rows hold positions into text and must be laid out again after text changes.
    HWND hwnd;
    std::u16string text;
    EditState st;
    bool multiline;
    int width;
    int height;
    std::vector<EditRow> rows;

    int inner_width() const { return std::max(1, width - 2 * MARGIN); }
    // Counts whole rows: a height of 60 with 16 pixel lines leaves 54 pixels, so 3 rows. A control
    // too low for one row still counts as showing one.
    int visible_rows(int line_height) const { return std::max(1, (height - 2 * MARGIN) / line_height); }
};

// Collects everything in one go, taking the lock separately for text and state. The rows are laid
// out last because they depend on the text and the client width.
EditView view_of(HWND hwnd, const EditCanvas& canvas) {
    EditView v{hwnd, text_of(hwnd), state_of(hwnd), is_multiline(hwnd), 0, 0, {}};
    RECT client{};
    GetClientRect(hwnd, &client);
    v.width = client.right - client.left;
    v.height = client.bottom - client.top;
    // The stored positions may no longer fit the text, so both are adjusted before anything uses
    // them as indexes.
    v.st.anchor = snap_position(v.text, v.st.anchor);
    v.st.caret = snap_position(v.text, v.st.caret);
    v.rows = layout_rows(v.text, v.multiline, v.inner_width(), canvas.measurer());
    return v;
}

// Scrolls so that the caret is shown.
void scroll_to_caret(EditView& v, const EditCanvas& canvas) {
    const std::size_t row = row_of(v.rows, v.st.caret);
    if (v.multiline) {
        const auto shown = static_cast<std::size_t>(v.visible_rows(canvas.line_height()));
        // Moves the top row as little as possible: up to the caret's row when that lies above,
        // down when it lies below. With 3 rows shown from row 0 and the caret in row 5, the top
        // becomes 5 + 1 - 3 = 3.
        v.st.first_row = std::min(v.st.first_row, row);
        if (row >= v.st.first_row + shown)
            v.st.first_row = row + 1 - shown;
        v.st.scroll_x = 0;
        return;
    }
    const int x = canvas.width_to(v.text, 0, v.st.caret);
    // Keeps the old offset if the caret is still inside. With an inner width of 94 and the caret
    // at x = 200 the allowed offsets are 107 to 200, so an offset of 0 becomes 107 and the caret
    // lands on the last inner column. The lower bound cannot exceed the upper one, as inner_width
    // is at least 1.
    v.st.scroll_x = std::clamp(v.st.scroll_x, std::max(0, x - v.inner_width() + 1), x);
}

// The position nearest to the point (client coordinates) in the row.
std::size_t position_in_row(const EditView& v, const EditCanvas& canvas, std::size_t row, int x) {
    const EditRow& r = v.rows[row];
    std::vector<int> extents;
    canvas.measure(std::u16string_view(v.text).substr(r.start, r.end - r.start), extents);
    // Turns the client coordinate into a distance from the row's start, the same scale as extents.
    const int target = x - MARGIN + v.st.scroll_x;
    std::size_t best = r.start;
    int best_distance = std::abs(target);
    // Compares the boundaries between characters, not the characters. With boundaries at 0, 10, 20
    // and 30 a target of 16 picks 20; on a tie, such as 15, the earlier one stays. The check pos >
    // r.start skips the loop when there is no further position, as in an empty last row.
    for (std::size_t pos = next_position(v.text, r.start); pos <= r.end && pos > r.start;
         pos = next_position(v.text, pos)) {
        const int distance = std::abs(target - extents[pos - r.start - 1]);
        if (distance < best_distance) {
            best = pos;
            best_distance = distance;
        }
        // At the end of the text there is no next position to advance to, so the loop has to stop
        // here.
        if (pos == v.text.size())
            break;
    }
    // A wrapped row's end is shown at the start of the next one.
    if (best == r.end && !r.hard_break && row + 1 < v.rows.size())
        best = previous_position(v.text, best);
    return best;
}

// With 16 pixel lines, y = 40 is row (40 - 3) / 16 = 2 below the top row. A point above the text
// counts as the top row shown, one below the last row as the last row; a single line ignores y.
// There must be at least one row, or size() - 1 would wrap around.
std::size_t position_at(const EditView& v, const EditCanvas& canvas, int x, int y) {
    std::size_t row = 0;
    if (v.multiline) {
        const int from_top = std::max(0, y - MARGIN) / canvas.line_height();
        row = std::min(v.st.first_row + static_cast<std::size_t>(from_top), v.rows.size() - 1);
    }
    return position_in_row(v, canvas, row, x);
}

// Stores the view's state and redraws.
void finish(EditView& v, const EditCanvas& canvas) {
    // Has to come before the store, since it changes the scroll fields of v.st.
    scroll_to_caret(v, canvas);
    store_state(v.hwnd, v.st);
    InvalidateRect(v.hwnd, nullptr, TRUE);
}

// Puts text in place of the selection, the caret after it, and tells the parent.
void replace_selection(EditView& v, const EditCanvas& canvas, std::u16string_view inserted) {
    // The anchor may be on either side of the caret, so the range is put in order first. In
    // "hello" with anchor 4 and caret 1, inserting "X" replaces units 1 to 3 and gives "hXo" with
    // the caret at 2.
    const std::size_t a = std::min(v.st.anchor, v.st.caret);
    const std::size_t b = std::max(v.st.anchor, v.st.caret);
    // Nothing would change, so the parent gets no EN_CHANGE, for example on Backspace at the start
    // of the text.
    if (a == b && inserted.empty())
        return;
    v.text.replace(a, b - a, inserted);
    v.st.anchor = v.st.caret = snap_position(v.text, a + inserted.size());
    store_text(v.hwnd, v.text);
    // The old rows describe the old text; finish needs the new ones to find the caret's row.
    v.rows = layout_rows(v.text, v.multiline, v.inner_width(), canvas.measurer());
    finish(v, canvas);
    // Comes last, so that the parent's handler finds the new text and caret stored, and nothing it
    // does to the control is overwritten afterwards by this view.
    notify_change(v.hwnd);
}

// Backspace or Delete: the selection, else the character before or after the caret.
void erase(EditView& v, const EditCanvas& canvas, bool forward) {
    // Without a selection, selects the one neighbouring character and lets replace_selection
    // remove it. A surrogate pair depends on next_position and previous_position to be stepped
    // over as one.
    if (v.st.anchor == v.st.caret)
        v.st.anchor = forward ? next_position(v.text, v.st.caret) : previous_position(v.text, v.st.caret);
    replace_selection(v, canvas, u"");
}

void type_char(HWND hwnd, char16_t ch) {
    EditCanvas canvas(state_of(hwnd).font, 0, 0);
    EditView v = view_of(hwnd, canvas);
    const char16_t high = v.st.pending_high;
    // Whatever arrives next either completes the pair or drops the waiting half, so it is cleared
    // in each case and the cleared state is stored below.
    v.st.pending_high = 0;
    if (is_high(ch)) {
        // Kept until its second half arrives; a lone half is never put in the text.
        v.st.pending_high = ch;
        store_state(hwnd, v.st);
        return;
    }
    if (is_low(ch)) {
        store_state(hwnd, v.st);
        if (high) {
            const char16_t pair[2] = {high, ch};
            replace_selection(v, canvas, std::u16string_view(pair, 2));
        }
        return;
    }
    store_state(hwnd, v.st);
    // Backspace arrives here as character 8, while Delete comes through key_down. Enter does
    // nothing in a single line, and the remaining control characters and 127 are ignored.
    if (ch == 8)
        erase(v, canvas, false);
    else if (ch == 13 && v.multiline)
        replace_selection(v, canvas, u"\r\n");
    else if (ch >= 32 && ch != 127)
        replace_selection(v, canvas, std::u16string_view(&ch, 1));
}

// The caret's new place for a movement key; false for other keys.
bool caret_after_key(const EditView& v, const EditCanvas& canvas, WPARAM vk, std::size_t& caret) {
    const std::size_t row = row_of(v.rows, v.st.caret);
    const EditRow& r = v.rows[row];
    switch (vk) {
    case VK_LEFT: caret = previous_position(v.text, v.st.caret); return true;
    case VK_RIGHT: caret = next_position(v.text, v.st.caret); return true;
    case VK_HOME: caret = r.start; return true;
    case VK_END:
        caret = r.end;
        // The end of a wrapped row is the same position as the start of the next, where the caret
        // would be drawn. Stepping back one position keeps End on its own row.
        if (!r.hard_break && row + 1 < v.rows.size())
            caret = previous_position(v.text, caret);
        return true;
    case VK_UP:
    case VK_DOWN: {
        if (!v.multiline)
            return false;
        const bool up = vk == VK_UP;
        // There is no row to move to: Up in the first row goes to the start of the text, Down in
        // the last row to its end.
        if ((up && row == 0) || (!up && row + 1 >= v.rows.size())) {
            caret = up ? 0 : v.text.size();
            return true;
        }
        // MARGIN is added because position_in_row takes client coordinates and subtracts it again.
        // The column is taken from the current caret each time, so it is not remembered across a
        // shorter row.
        const int x = MARGIN + canvas.width_to(v.text, r.start, v.st.caret);
        caret = position_in_row(v, canvas, up ? row - 1 : row + 1, x);
        return true;
    }
    default: return false;
    }
}

void key_down(HWND hwnd, WPARAM vk) {
    EditCanvas canvas(state_of(hwnd).font, 0, 0);
    EditView v = view_of(hwnd, canvas);
    if (vk == VK_SHIFT) {
        v.st.shift = true;
        store_state(hwnd, v.st);
        return;
    }
    if (vk == VK_DELETE) {
        erase(v, canvas, true);
        return;
    }
    std::size_t caret = 0;
    if (!caret_after_key(v, canvas, vk, caret))
        return;
    v.st.caret = caret;
    // Without Shift the anchor follows and the selection collapses; with Shift it stays behind.
    // From anchor and caret 2, Shift+Right selects 2 to 3.
    if (!v.st.shift)
        v.st.anchor = caret;
    finish(v, canvas);
}

void key_up(HWND hwnd, WPARAM vk) {
    if (vk != VK_SHIFT)
        return;
    auto l = lock();
    edit_states()[hwnd].shift = false;
}

// The coordinates are signed 16-bit halves, and during a captured drag they can be negative:
// 0xFFFB must become -5, not 65531.
std::int32_t signed_x(LPARAM lparam) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam))); }
std::int32_t signed_y(LPARAM lparam) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lparam))); }

void pointer(HWND hwnd, UINT message, LPARAM lparam) {
    EditCanvas canvas(state_of(hwnd).font, 0, 0);
    EditView v = view_of(hwnd, canvas);
    if (message == WM_LBUTTONDOWN) {
        SetFocus(hwnd);
        SetCapture(hwnd);
        // Set in the view's copy and stored by finish at the end. Later moves count while this is
        // set, and without a press they are ignored.
        v.st.dragging = true;
    } else if (!v.st.dragging) {
        return;
    }
    v.st.caret = position_at(v, canvas, signed_x(lparam), signed_y(lparam));
    // A press with Shift held leaves the anchor alone and so extends the selection to the pointer.
    if (message == WM_LBUTTONDOWN && !v.st.shift)
        v.st.anchor = v.st.caret;
    if (message == WM_LBUTTONUP) {
        v.st.dragging = false;
        // Stored before the capture is released, so that the drag is already over for any message
        // the release brings, such as WM_CAPTURECHANGED.
        store_state(hwnd, v.st);
        ReleaseCapture();
    }
    finish(v, canvas);
}

COLORREF invert(COLORREF c) { return c ^ 0xFFFFFF; }

void draw_rows(const EditView& v, const EditCanvas& canvas, COLORREF text_color) {
    const HDC dc = canvas.dc();
    const std::size_t a = std::min(v.st.anchor, v.st.caret);
    const std::size_t b = std::max(v.st.anchor, v.st.caret);
    const int line = canvas.line_height();
    // One row more than fits whole, so that a partly visible row at the bottom is drawn too.
    const std::size_t last = std::min(v.rows.size(), v.st.first_row + v.visible_rows(line) + 1);
    const std::u16string_view text(v.text);
    for (std::size_t i = v.st.first_row; i < last; ++i) {
        const EditRow& r = v.rows[i];
        const int top = MARGIN + static_cast<int>(i - v.st.first_row) * line;
        const int left = MARGIN - v.st.scroll_x;
        // Far wider than the control, so that the rectangle does not limit a long line; what lies
        // outside the bitmap is not drawn.
        RECT all{left, top, left + (1 << 20), top + line};
        DrawTextW(dc, text.data() + r.start, static_cast<int>(r.end - r.start), &all,
                  DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        // Cuts the selection down to this row. A selection of 3 to 7 over rows 0 to 5 and 5 to 9
        // gives 3 to 5 and 5 to 7; a row it does not touch gives an empty range.
        const std::size_t sa = std::clamp(a, r.start, r.end);
        const std::size_t sb = std::clamp(b, r.start, r.end);
        if (sa < sb) {
            // The selection shows in inverted colors.
            RECT band{left + canvas.width_to(text, r.start, sa), top, left + canvas.width_to(text, r.start, sb),
                      top + line};
            const HBRUSH brush = CreateSolidBrush(text_color);
            FillRect(dc, &band, brush);
            DeleteObject(brush);
            const COLORREF old = SetTextColor(dc, invert(text_color));
            DrawTextW(dc, text.data() + sa, static_cast<int>(sb - sa), &band,
                      DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
            // The next row's plain text is drawn with the same context and needs the normal color
            // back.
            SetTextColor(dc, old);
        }
    }
    const std::size_t caret_row = row_of(v.rows, v.st.caret);
    // The caret shows just while the control has the focus, which is why focus changes invalidate
    // the window in edit_proc.
    if (caret_row < v.st.first_row || caret_row >= last || GetFocus() != v.hwnd)
        return;
    const int x = MARGIN - v.st.scroll_x + canvas.width_to(text, v.rows[caret_row].start, v.st.caret);
    const int top = MARGIN + static_cast<int>(caret_row - v.st.first_row) * line;
    RECT caret{x, top, x + 1, top + line};
    const HBRUSH brush = CreateSolidBrush(text_color);
    FillRect(dc, &caret, brush);
    DeleteObject(brush);
}

void paint_edit(HWND hwnd) {
    PAINTSTRUCT ps{};
    // The pair marks the window as painted right away, so the early return below does not leave
    // WM_PAINT pending. The picture is built off screen and copied over in one step at the end.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    EditCanvas canvas(state_of(hwnd).font, client.right, client.bottom);
    if (!canvas.dc())
        return;
    EditView v = view_of(hwnd, canvas);
    const HDC dc = canvas.dc();
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // The parent may set the text color on dc while it answers, so the defaults are set before the
    // message and the color is read back after it. A brush it returns stays the parent's; the
    // white fallback is deleted here.
    auto brush = static_cast<HBRUSH>(
        SendMessageW(GetParent(hwnd), WM_CTLCOLOREDIT, static_cast<WPARAM>(dc), static_cast<LPARAM>(hwnd)));
    const HBRUSH white = brush ? 0 : CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &client, brush ? brush : white);
    if (white)
        DeleteObject(white);
    const COLORREF text_color = GetTextColor(dc);
    // Otherwise the text would paint its own background color over the parent's brush and the
    // selection band.
    SetBkMode(dc, TRANSPARENT);
    draw_rows(v, canvas, text_color);
    const HDC window_dc = GetDC(hwnd);
    BitBlt(window_dc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, window_dc);
}

void set_selection(HWND hwnd, WPARAM start, LPARAM end) {
    EditCanvas canvas(state_of(hwnd).font, 0, 0);
    EditView v = view_of(hwnd, canvas);
    // Narrowed to 32 bits so that 0xFFFFFFFF passed in a wider parameter still counts as -1. For
    // "hello", 0 and -1 select everything with the caret at 5, while -1 and 2 leave an empty
    // selection at 2.
    const auto first = static_cast<std::int32_t>(start);
    const auto last = static_cast<std::int32_t>(end);
    // -1 as the start takes the selection away; -1 (or any negative) as the end means the end.
    const std::size_t caret = last < 0 ? v.text.size() : static_cast<std::size_t>(last);
    v.st.caret = snap_position(v.text, caret);
    v.st.anchor = first < 0 ? v.st.caret : snap_position(v.text, static_cast<std::size_t>(first));
    finish(v, canvas);
}

// Reports the lower position first, whichever end the caret is on. The packed result holds 16 bits
// of each, so 70000 comes back there as 4464; the two optional outputs get 32 bits.
LRESULT get_selection(HWND hwnd, WPARAM start_out, LPARAM end_out) {
    const EditState st = state_of(hwnd);
    const auto start = static_cast<DWORD>(std::min(st.anchor, st.caret));
    const auto end = static_cast<DWORD>(std::max(st.anchor, st.caret));
    if (start_out)
        *reinterpret_cast<DWORD*>(start_out) = start;
    if (end_out)
        *reinterpret_cast<DWORD*>(end_out) = end;
    return MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end));
}

}  // namespace

LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SETTEXT: {
        // The default handling takes the new text first; positions into the old text mean nothing
        // after that and go back to 0.
        LRESULT r = DefWindowProcW(hwnd, message, wparam, lparam);
        {
            // The block ends the lock before notify_change, which runs the parent's code.
            auto l = lock();
            EditState& st = edit_states()[hwnd];
            st.anchor = st.caret = 0;
            st.scroll_x = 0;
            st.first_row = 0;
            st.pending_high = 0;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        notify_change(hwnd);
        return r;
    }
    case WM_SETFONT: {
        {
            auto l = lock();
            // Just the handle is kept: the control never deletes the font, so it must stay valid
            // while it is set here.
            edit_states()[hwnd].font = static_cast<HFONT>(wparam);
        }
        if (LOWORD(static_cast<std::uintptr_t>(lparam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT: return static_cast<LRESULT>(state_of(hwnd).font);
    case EM_SETSEL: set_selection(hwnd, wparam, lparam); return 0;
    case EM_GETSEL: return get_selection(hwnd, wparam, lparam);
    case WM_PAINT: paint_edit(hwnd); return 0;
    case WM_CHAR: type_char(hwnd, static_cast<char16_t>(wparam)); return 0;
    case WM_KEYDOWN: key_down(hwnd, wparam); return 0;
    case WM_KEYUP: key_up(hwnd, wparam); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: pointer(hwnd, message, lparam); return 0;
    case WM_CAPTURECHANGED: {
        auto l = lock();
        // Losing the capture ends a drag even if the button's release never reaches this control.
        edit_states()[hwnd].dragging = false;
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_NCDESTROY: {
        auto l = lock();
        // Drops the state with the window, so a later window given the same handle value starts
        // from defaults.
        edit_states().erase(hwnd);
        return 0;
    }
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace wm
