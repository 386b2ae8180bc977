// The graphics device below the window manager: window device contexts come from it, and what
// it shows in a window reaches the window through the presenter the manager registered.
#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "window_test_util.h"

#include <gtest/gtest.h>

#include <memory>

TEST(WindowPresenting, WindowsHaveDeviceContextsOfTheGraphicsDevice) {
    HWND w = make_window(WS_VISIBLE);
    ASSERT_NE(w, 0u);
    HDC dc = GetDC(w);
    EXPECT_NE(dc, 0u);
    RECT r{0, 0, 4, 4};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_NE(FillRect(dc, &r, brush), 0);
    DeleteObject(brush);
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    PAINTSTRUCT ps{};
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_NE(BeginPaint(w, &ps), 0u);
    EndPaint(w, &ps);
    DestroyWindow(w);
}

// Headless a window counts as shown while it is visible: the display draws frames only then.
TEST(WindowPresenting, TheDisplayDrawsWhileItsWindowIsShown) {
    HWND w = make_window(WS_VISIBLE);
    ASSERT_NE(w, 0u);
    DisplayParams params{0, 0, 0, SWAP_DISCARD};
    std::unique_ptr<Display> display(Display::Create(w, &params));
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->begin_frame());
    display->present(0);
    ShowWindow(w, SW_HIDE);
    EXPECT_FALSE(display->begin_frame());
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(display->begin_frame());
    display.reset();
    DestroyWindow(w);
}
