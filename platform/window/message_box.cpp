// Message boxes: a top-level "Dialog" window titled with the caption that shows the text and an
// OK button, with its own modal loop.
#include "platform/utf8.h"
#include "platform/window/backend.h"
#include "platform/window/wm_state.h"
#include "platform/window/x11_backend.h"
#include "platform/window/x11_drawing.h"

#include <algorithm>
#include <cstdio>

namespace wm {

namespace {

// Lives on the stack of MessageBoxW. The window reaches it through a pointer in its user data, so
// the box must be gone before that function returns.
struct BoxState {
    std::u16string text;
    UINT type = 0;
    bool done = false;
    int result = IDOK;
};

constexpr int BOX_WIDTH = 440;
constexpr int BOX_HEIGHT = 180;
constexpr int BUTTON_WIDTH = 90;
constexpr int BUTTON_HEIGHT = 32;

// Painting and the click test both call this, so they agree. A client area of 440 by 180 puts the
// button at x 175 to 265 and y 136 to 168.
RECT ok_button(HWND hwnd) {
    RECT c{};
    GetClientRect(hwnd, &c);
    int x = (c.right - BUTTON_WIDTH) / 2, y = c.bottom - BUTTON_HEIGHT - 12;
    return RECT{x, y, x + BUTTON_WIDTH, y + BUTTON_HEIGHT};
}

BoxState* box_of(HWND hwnd) { return reinterpret_cast<BoxState*>(GetWindowLongPtrW(hwnd, GWL_USERDATA)); }

// Only records the answer. The loop in MessageBoxW sees done after the message is dispatched and
// destroys the window itself.
void finish(HWND hwnd, int result) {
    if (BoxState* st = box_of(hwnd)) {
        st->done = true;
        st->result = result;
    }
}

// Splits the text into lines of at most columns characters, at spaces where possible.
std::vector<std::u16string> wrap(const std::u16string& text, std::size_t columns) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // One step past the end acts as a final line feed that pushes out the last line, so an
        // empty text gives one empty line.
        char16_t ch = i < text.size() ? text[i] : u'\n';
        if (ch == u'\r')
            continue;
        if (ch == u'\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line.push_back(ch);
        // The line is now exactly one character too long, so line[cut] below always exists. With 8
        // columns, "hello world" overflows at "hello wor": "hello" is stored, the blank is dropped
        // and "wor" carries on.
        if (line.size() > columns) {
            std::size_t cut = line.rfind(u' ');
            // A blank in first place would yield an empty line, so the cut is made at the full
            // width instead.
            if (cut == std::u16string::npos || cut == 0)
                cut = columns;
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut + (line[cut] == u' ' ? 1 : 0));
        }
    }
    return lines;
}

void paint_box(HWND hwnd) {
    PAINTSTRUCT ps{};
    // Marks the window as painted before the early returns below, which would otherwise leave
    // WM_PAINT pending.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    BoxState* st = box_of(hwnd);
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!st || !w || !w->native)
        return;
    RECT c{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    RECT ok = ok_button(hwnd);
    x11::fill_rect(hwnd, c, true);
    x11::frame_rect(hwnd, ok);
    x11::FontMetrics m{};
    if (!x11::font_metrics(m))
        return;
    int line_height = m.ascent + m.descent + 2;
    // y is the baseline, so the ascent is added to the top margin of 16.
    int y = 16 + m.ascent;
    // Counts columns by one advance for all characters: a width of 440 and an advance of 8 give
    // 408 / 8 = 51. The minimum of 8 keeps wrap usable in a very narrow box.
    for (const auto& line : wrap(st->text, static_cast<std::size_t>(std::max(8, (c.right - 32) / m.advance)))) {
        // Lines that would run into the button are left out.
        if (y + line_height > ok.top)
            break;
        x11::draw_text(hwnd, 16, y, line);
        y += line_height;
    }
    x11::draw_text(hwnd, ok.left + (BUTTON_WIDTH - 2 * m.advance) / 2,
                   ok.top + (BUTTON_HEIGHT + m.ascent - m.descent) / 2, u"OK");
    x11::flush();
}

}  // namespace

LRESULT dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        // Until this has run, box_of finds no state, which is why finish and paint_box test for
        // null.
        SetWindowLongPtrW(hwnd, GWL_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
        return 0;
    case WM_PAINT: paint_box(hwnd); return 0;
    case WM_KEYDOWN:
        if (wparam == VK_RETURN || wparam == VK_SPACE)
            finish(hwnd, IDOK);
        else if (wparam == VK_ESCAPE)
            finish(hwnd, IDCANCEL);
        return 0;
    case WM_LBUTTONUP: {
        RECT ok = ok_button(hwnd);
        int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam)));
        int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lparam)));
        if (x >= ok.left && x < ok.right && y >= ok.top && y < ok.bottom)
            finish(hwnd, IDOK);
        return 0;
    }
    // Not passed on to DefWindowProcW, which would destroy the window at once; the loop ends
    // through done instead.
    case WM_CLOSE: finish(hwnd, IDCANCEL); return 0;
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace wm

using namespace wm;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    BoxState st;
    st.text = text ? text : u"";
    st.type = type;
    std::u16string title = caption ? caption : u"Error";
    const std::string line = to_utf8(st.text), head = to_utf8(title);
    // Written before the display check, so the text can be read even when no box appears.
    std::fprintf(stderr, "MessageBox \"%s\": %s\n", head.c_str(), line.c_str());
    // The active window gives up its modes (a capture ends with WM_CAPTURECHANGED) before a box
    // comes up; an owner hears it again when it is disabled, which then changes nothing.
    if (HWND active = GetActiveWindow())
        SendMessageW(active, WM_CANCELMODE, 0, 0);
    // Nobody could press a button without a display, so the box counts as confirmed, even one with
    // a Cancel choice.
    if (!backend().on_display())
        return IDOK;
    // The low four bits of type hold the choice of buttons.
    bool ok_cancel = (type & 0xF) == MB_OKCANCEL;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A screen 240 wide gives a box of 220; from 460 upwards it stays at BOX_WIDTH.
    int width = std::min(BOX_WIDTH, std::max(120, sw - 20));
    HWND box = CreateWindowExW(WS_EX_TOPMOST, u"Dialog", title.c_str(), WS_POPUP | WS_VISIBLE, (sw - width) / 2,
                               (sh - BOX_HEIGHT) / 2, width, BOX_HEIGHT, owner, 0, 0, &st);
    if (!box)
        return IDOK;
    // Remembered so that an owner that was already disabled is not enabled at the end.
    bool owner_enabled = owner && IsWindowEnabled(owner);
    if (owner_enabled)
        EnableWindow(owner, FALSE);
    bool quit = false;
    int quit_code = 0;
    MSG msg{};
    // The box can also be destroyed from outside, for instance with its owner. done is then still
    // false, and the loop must not wait for an answer that cannot come.
    while (!st.done && IsWindow(box)) {
        if (!GetMessageW(&msg, 0, 0, 0)) {
            quit = true;
            quit_code = static_cast<int>(msg.wParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(box))
        DestroyWindow(box);
    if (owner_enabled)
        EnableWindow(owner, TRUE);
    // The loop has taken WM_QUIT out of the queue, so it is posted again for the caller's own loop
    // to end on.
    if (quit)
        PostQuitMessage(quit_code);
    // A box without a Cancel choice answers IDOK even when Escape or WM_CLOSE ended it.
    if (!ok_cancel)
        return IDOK;
    return st.done ? st.result : IDCANCEL;
}
