// The built-in "Edit" control: keeps its text and selection, takes typed characters at the
// caret, tells its parent of every change with EN_CHANGE and, on a display, draws itself in its
// own X subwindow (black text on white, a caret line; long single lines scroll to the caret).
#include "platform/window/wm_state.h"
#include "platform/window/x11_backend.h"
#include "platform/window/x11_drawing.h"

#include <algorithm>

namespace wm {

namespace {

struct EditState {
    std::size_t sel_start = 0;
    std::size_t sel_end = 0;
};

std::unordered_map<HWND, EditState>& edit_states() {
    static std::unordered_map<HWND, EditState> m;
    return m;
}

void notify_change(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    auto id = static_cast<WORD>(GetWindowLongPtrW(hwnd, GWL_ID));
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), static_cast<LPARAM>(hwnd));
}

std::u16string text_of(HWND hwnd) {
    auto l = lock();
    Window* w = find_window(hwnd);
    return w ? w->text : std::u16string();
}

void set_text(HWND hwnd, const std::u16string& text) {
    auto l = lock();
    if (Window* w = find_window(hwnd))
        w->text = text;
}

// Replaces the selection with the typed character (backspace deletes before the caret).
void type_char(HWND hwnd, char16_t ch, bool multiline) {
    std::u16string text = text_of(hwnd);
    EditState st;
    {
        auto l = lock();
        st = edit_states()[hwnd];
    }
    std::size_t a = std::min({st.sel_start, st.sel_end, text.size()});
    std::size_t b = std::min(std::max(st.sel_start, st.sel_end), text.size());
    if (ch == 8) {
        if (a == b && a > 0)
            --a;
        text.erase(a, b - a);
    } else if (ch == 13) {
        if (!multiline)
            return;
        text.replace(a, b - a, u"\r\n");
        a += 2;
    } else if (ch >= 32) {
        text.replace(a, b - a, 1, ch);
        ++a;
    } else {
        return;
    }
    set_text(hwnd, text);
    {
        auto l = lock();
        edit_states()[hwnd] = EditState{a, a};
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    notify_change(hwnd);
}

// Lays the text out in rows of at most columns characters (multi-line: also at line breaks) and
// draws it with the caret.
void paint_edit(HWND hwnd) {
    PAINTSTRUCT ps{};
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w || !w->native)
        return;
    x11::FontMetrics m{};
    RECT c{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    x11::fill_rect(hwnd, c, true);
    x11::frame_rect(hwnd, c);
    if (!x11::font_metrics(m))
        return;
    std::u16string text = w->text;
    if (w->style & ES_PASSWORD)
        text.assign(text.size(), u'*');
    bool multiline = (w->style & ES_MULTILINE) != 0;
    std::size_t caret = std::min(edit_states()[hwnd].sel_end, text.size());
    int columns = std::max(1, (c.right - 6) / m.advance);
    int line_height = m.ascent + m.descent + 1;
    std::size_t first = 0;
    if (!multiline && caret > static_cast<std::size_t>(columns))
        first = caret - static_cast<std::size_t>(columns);
    std::u16string row;
    int y = 3, col = 0, caret_x = 3, caret_y = 3;
    auto flush_row = [&] {
        x11::draw_text(hwnd, 3, y + m.ascent, row);
        row.clear();
        col = 0;
        y += line_height;
    };
    for (std::size_t i = first; i <= text.size(); ++i) {
        if (i == caret) {
            caret_x = 3 + col * m.advance;
            caret_y = y;
        }
        if (i == text.size())
            break;
        char16_t ch = text[i];
        if (ch == u'\r')
            continue;
        if (ch == u'\n' && multiline) {
            flush_row();
            continue;
        }
        if (col >= columns) {
            if (!multiline)
                break;
            flush_row();
            if (i == caret)
                caret_x = 3, caret_y = y;
        }
        row.push_back(ch);
        ++col;
    }
    if (!row.empty())
        flush_row();
    x11::draw_line(hwnd, caret_x, caret_y, caret_x, caret_y + m.ascent + m.descent);
    x11::flush();
}

}  // namespace

LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(hwnd, message, wparam, lparam);
        {
            auto l = lock();
            std::size_t end = text_of(hwnd).size();
            edit_states()[hwnd] = EditState{end, end};
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        notify_change(hwnd);
        return r;
    }
    case EM_SETSEL: {
        std::size_t size = text_of(hwnd).size();
        auto clamp = [size](LPARAM v) { return v < 0 ? size : std::min(static_cast<std::size_t>(v), size); };
        auto l = lock();
        edit_states()[hwnd] = EditState{clamp(static_cast<LPARAM>(static_cast<int>(wparam))), clamp(lparam)};
        invalidate(hwnd, nullptr, true);
        return 0;
    }
    case EM_GETSEL: {
        auto l = lock();
        EditState st = edit_states()[hwnd];
        if (wparam)
            *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(st.sel_start);
        if (lparam)
            *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(st.sel_end);
        return MAKELPARAM(static_cast<WORD>(st.sel_start), static_cast<WORD>(st.sel_end));
    }
    case WM_PAINT: paint_edit(hwnd); return 0;
    case WM_CHAR:
        type_char(hwnd, static_cast<char16_t>(wparam), (GetWindowLongW(hwnd, GWL_STYLE) & ES_MULTILINE) != 0);
        return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_NCDESTROY: {
        auto l = lock();
        edit_states().erase(hwnd);
        return 0;
    }
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace wm
