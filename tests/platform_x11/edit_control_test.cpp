// The "Edit" control on a real X server: drawn in the colors its parent answers to
// WM_CTLCOLOREDIT, and a box of several rows scrolled so that the caret's row shows.
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "x11_test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace x11_test;

namespace {

constexpr COLORREF TEXT_COLOR = RGB(255, 255, 0);
constexpr COLORREF BOX_COLOR = RGB(0, 0, 128);
constexpr std::uint16_t BOX_565 = 0x0010;
constexpr std::uint16_t TEXT_565 = 0xFFE0;
constexpr int WIDTH = 150;

HBRUSH box_brush() {
    static const HBRUSH brush = CreateSolidBrush(BOX_COLOR);
    return brush;
}

LRESULT colored_parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CTLCOLOREDIT) {
        const auto dc = static_cast<HDC>(wparam);
        SetTextColor(dc, TEXT_COLOR);
        SetBkColor(dc, BOX_COLOR);
        return static_cast<LRESULT>(box_brush());
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void type(HWND box, const std::u16string& text) {
    for (const char16_t c : text)
        SendMessageW(box, WM_CHAR, c, 1);
}

// A row of the boxes' font (the default one).
int line_height() {
    TEXTMETRICW m{};
    const HDC dc = CreateCompatibleDC(0);
    GetTextMetricsW(dc, &m);
    DeleteDC(dc);
    return static_cast<int>(m.tmHeight);
}

class X11EditBoxes : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = colored_parent_proc;
        wc.lpszClassName = u"ColoredParent";
        RegisterClassW(&wc);
        top_ = CreateWindowExW(0, u"ColoredParent", u"boxes", WS_VISIBLE, 0, 0, 400, 200, 0, 0, 0, nullptr);
        ASSERT_NE(top_, 0u);
        ASSERT_TRUE(pump_until([this] { return window_is_mapped(top_); }));
    }
    void TearDown() override { DestroyWindow(top_); }

    HWND box(int x, int height, DWORD style) {
        HWND b =
            CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | style, x, 10, WIDTH, height, top_, 0, 0, nullptr);
        EXPECT_TRUE(pump_until([b] { return window_is_mapped(b); }));
        return b;
    }
    // The box's pixels once it is painted with the focus (and its caret).
    std::vector<std::uint16_t> shown(HWND b, int height) {
        SetFocus(b);
        InvalidateRect(b, nullptr, TRUE);
        pump_for(100);
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(WIDTH * height));
        EXPECT_TRUE(window_snapshot_565(b, pixels.data(), WIDTH, height));
        return pixels;
    }

    HWND top_ = 0;
};

TEST_F(X11EditBoxes, TheBoxIsDrawnInItsParentsColors) {
    HWND b = box(10, 30, ES_AUTOHSCROLL);
    SendMessageW(b, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"MMMM"));
    const std::vector<std::uint16_t> pixels = shown(b, 30);
    EXPECT_EQ(pixels[static_cast<std::size_t>(WIDTH * 29 + WIDTH - 1)], BOX_565);
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), TEXT_565), 0) << "the text in the text color";
}

TEST_F(X11EditBoxes, SeveralRowsScrollSoThatTheCaretsRowShows) {
    const int height = 60;
    HWND typed = box(10, height, ES_MULTILINE | ES_AUTOVSCROLL);
    HWND set = box(200, height, ES_MULTILINE | ES_AUTOVSCROLL);
    // As many rows typed as leave the first two above the box, and the rows that should show.
    type(typed, u"1\r2\r3\r4\r5\r6\r7\r8");
    const int rows = (height - 6) / line_height();
    ASSERT_GE(rows, 1);
    ASSERT_LT(rows, 8);
    std::u16string last;
    for (int row = 8 - rows + 1; row <= 8; ++row)
        last += (last.empty() ? u"" : u"\r\n") + std::u16string(1, static_cast<char16_t>(u'0' + row));
    SendMessageW(set, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(last.c_str()));
    SendMessageW(set, EM_SETSEL, last.size(), static_cast<LPARAM>(last.size()));
    EXPECT_EQ(shown(typed, height), shown(set, height));
}

// The columns of a row band painted wholly in the text color: the caret (glyphs never span a
// whole line).
std::vector<int> caret_columns(const std::vector<std::uint16_t>& pixels, int top, int bottom) {
    std::vector<int> columns;
    for (int x = 0; x < WIDTH; ++x) {
        bool whole = true;
        for (int y = top; y < bottom && whole; ++y)
            whole = pixels[static_cast<std::size_t>(y * WIDTH + x)] == TEXT_565;
        if (whole)
            columns.push_back(x);
    }
    return columns;
}

TEST_F(X11EditBoxes, OneLineScrollsSidewaysToTheCaret) {
    const int height = 30;
    HWND b = box(10, height, ES_AUTOHSCROLL);
    type(b, u"a long line that runs well past the right side");
    const int top = 3;
    const int bottom = std::min(height, top + line_height());
    // At the end: the caret stands at the right side, inside the box.
    EXPECT_EQ(caret_columns(shown(b, height), top, bottom), std::vector<int>{WIDTH - 4});
    SendMessageW(b, WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(caret_columns(shown(b, height), top, bottom), std::vector<int>{3});
}

}  // namespace
