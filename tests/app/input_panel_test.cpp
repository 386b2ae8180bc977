// The input panel as the window host sees it, headless: its state and room in SHSipInfo, the
// settings change that lays the main window out above it, and the corner button.
#include <gtest/gtest.h>

#include "platform/window/shell.h"
#include "tests/app/app_fixture.h"

namespace {

constexpr int SCREEN_HEIGHT = 640;
constexpr int PANEL_TOP = SCREEN_HEIGHT - SCREEN_HEIGHT * 3 / 10;

SIPINFO sip_info() {
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    EXPECT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0));
    return sip;
}

RECT rect_of(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

void tap(HWND hwnd) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

class InputPanelTest : public AppTest {
protected:
    void TearDown() override {
        SHSipPreference(window(), SIP_DOWN);
        AppTest::TearDown();
    }
};

TEST_F(InputPanelTest, RaisedItTakesTheBottomOfTheScreenAndTheWindowMovesAboveIt) {
    EXPECT_EQ(sip_info().fdwFlags & SIPF_ON, 0u);
    EXPECT_EQ(sip_info().rcVisibleDesktop.bottom, SCREEN_HEIGHT);
    const HWND focus = GetFocus();
    ASSERT_TRUE(SHSipPreference(window(), SIP_UP));
    const SIPINFO up = sip_info();
    EXPECT_EQ(up.fdwFlags & SIPF_ON, SIPF_ON);
    EXPECT_EQ(up.rcVisibleDesktop.bottom, PANEL_TOP);
    EXPECT_EQ(up.rcSipRect.top, PANEL_TOP);
    EXPECT_EQ(up.rcSipRect.bottom, SCREEN_HEIGHT);
    const HWND panel = FindWindowW(u"SipPanel", nullptr);
    ASSERT_NE(panel, 0u);
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(rect_of(panel).top, PANEL_TOP);
    EXPECT_EQ(GetFocus(), focus) << "the panel never takes the focus";
    // The settings change reaches the window, which lays itself out above the panel.
    run_queued();
    EXPECT_EQ(rect_of(window()).bottom, PANEL_TOP);
    SHSipPreference(window(), SIP_DOWN);
    EXPECT_FALSE(IsWindowVisible(panel));
    run_queued();
    EXPECT_EQ(rect_of(window()).bottom, SCREEN_HEIGHT);
}

TEST_F(InputPanelTest, TheCornerButtonShowsWhileAWindowAsksForItAndTogglesThePanel) {
    // A windowed host asks for the button.
    const HWND button = FindWindowW(u"SipButton", nullptr);
    ASSERT_NE(button, 0u);
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_EQ(rect_of(button).bottom, SCREEN_HEIGHT);
    tap(button);
    EXPECT_EQ(sip_info().fdwFlags & SIPF_ON, SIPF_ON);
    EXPECT_EQ(rect_of(button).bottom, PANEL_TOP) << "it stays above the panel";
    tap(button);
    EXPECT_EQ(sip_info().fdwFlags & SIPF_ON, 0u);
    // Full screen gives it up.
    app_->set_fullscreen(0);
    EXPECT_FALSE(IsWindowVisible(button));
    app_->set_windowed(true);
    EXPECT_TRUE(IsWindowVisible(button));
}

}  // namespace
