#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "platform/gdi/window_present.h"
#include "tests/support/temp_device.h"

namespace {

// A shown top-level window of the window manager (headless in tests).
class TestWindow {
public:
    TestWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = u"DisplayKitTest";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, u"DisplayKitTest", u"display", WS_POPUP, 0, 0, 480, 640, 0, 0, 0, nullptr);
        ShowWindow(window_, SW_SHOW);
    }
    ~TestWindow() { DestroyWindow(window_); }
    HWND get() const { return window_; }

private:
    HWND window_;
};

TEST(Display, CreateWritesBackTheScreenAndPresents) {
    TempDevice device;
    TestWindow window;
    ASSERT_NE(window.get(), 0u);
    // Width and height go in as 0 and come back as the screen's size, while the requested
    // orientation 2 is kept.
    DisplayParams params{0, 0, 2, 0};
    std::unique_ptr<Display> display(Display::Create(window.get(), &params));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(params.width, 480);
    EXPECT_EQ(params.height, 640);
    EXPECT_EQ(params.orientation, 2);
    EXPECT_EQ(params.swap_effect, SWAP_DISCARD);
    EXPECT_TRUE(display->begin_frame());
    Surface565* buffer = display->back_buffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->width, 480);
    // 480 pixels of 2 bytes each, with no padding.
    EXPECT_EQ(buffer->pitch, 960);
    // The last pixel of the last row, so the buffer must really cover its stated size.
    buffer->row(639)[479] = 0x1234;
    display->present(0);
    ShowWindow(window.get(), SW_HIDE);
    EXPECT_FALSE(display->begin_frame());
    // The object outlives its resources: later calls must still return, with no buffer and no
    // frame.
    display->destroy();
    EXPECT_EQ(display->back_buffer(), nullptr);
    EXPECT_FALSE(display->begin_frame());
    display->present(0);  // nothing left to show
    EXPECT_EQ(Display::Create(0, &params), nullptr);
    EXPECT_EQ(current_orientation(), 0);
}

TEST(Display, WindowContextsTakeCopiesAndReadBack) {
    TempDevice device;
    TestWindow window;
    std::unique_ptr<Surface565> picture(create_gdi_surface(16, 16));
    // White differs from the black expected later, so the read-back must have overwritten the
    // pixels.
    for (int y = 0; y < 16; ++y) {
        std::fill(picture->row(y), picture->row(y) + 16, 0xFFFF);
    }
    const HDC dc = gdi_window_dc(window.get());
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(BitBlt(dc, 0, 0, 16, 16, picture->dc(), 0, 0, SRCCOPY), TRUE);
    // Headless nothing can be read back: the window reads as black.
    EXPECT_EQ(BitBlt(picture->dc(), 0, 0, 16, 16, dc, 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(picture->row(15)[15], 0);
    gdi_release_window_dc(dc);
    // A released context must be refused as a copy target.
    EXPECT_EQ(BitBlt(dc, 0, 0, 16, 16, picture->dc(), 0, 0, SRCCOPY), FALSE);
}

}  // namespace
