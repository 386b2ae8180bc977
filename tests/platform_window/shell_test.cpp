// Shell answers of this device, game input and message boxes without a display.
#include "platform/window/shell.h"
#include "platform/window/gapi.h"
#include "platform/window/window.h"
#include "window_test_util.h"

#include <gtest/gtest.h>

TEST(Shell, NeutralDeviceAnswers) {
    WCHAR platform[200] = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof platform, platform, 0));
    EXPECT_EQ(std::u16string(platform), u"PocketPC");
    // Three characters cannot hold "PocketPC", which needs eight and the closing zero, so the call
    // must fail rather than cut the text.
    WCHAR tiny[3];
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof tiny, tiny, 0));
    SHMENUBARINFO bar{};
    bar.cbSize = sizeof bar;
    // The size travels in cbSize, so the layout of the structure is pinned as well.
    EXPECT_EQ(sizeof bar, 36u);
    EXPECT_FALSE(SHCreateMenuBar(&bar));
    EXPECT_EQ(bar.hwndMB, 0u);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExW(&version));
    EXPECT_GE(version.dwMajorVersion, 5u);
    EXPECT_TRUE(SHInitExtraControls());
}

TEST(Shell, InputPanelFollowsThePreference) {
    EXPECT_EQ(sizeof(SIPINFO), 48u);
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0));
    EXPECT_EQ(sip.fdwFlags & SIPF_ON, 0u);
    // With the panel down, the visible area reaches the bottom of the screen.
    EXPECT_EQ(sip.rcVisibleDesktop.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(SHSipPreference(0, SIP_UP));
    SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
    EXPECT_EQ(sip.fdwFlags & SIPF_ON, SIPF_ON);
    // Puts the panel back down, the state this test expects to find at its start.
    SHSipPreference(0, SIP_DOWN);
    SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
    EXPECT_EQ(sip.fdwFlags & SIPF_ON, 0u);
}

TEST(Shell, HeadlessScreenIsTheDefaultPhone) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
}

TEST(GameInput, OpenAndCloseKeepOneState) {
    EXPECT_FALSE(gx_input_is_open());
    EXPECT_NE(GXOpenInput(), 0);
    // Opens are not counted: the second succeeds as well, yet a single close ends the input.
    // Closing again while closed also answers success.
    EXPECT_NE(GXOpenInput(), 0);
    EXPECT_TRUE(gx_input_is_open());
    EXPECT_NE(GXCloseInput(), 0);
    EXPECT_FALSE(gx_input_is_open());
    EXPECT_NE(GXCloseInput(), 0);
}

TEST(MessageBoxes, HeadlessAnswersOkAtOnce) { EXPECT_EQ(MessageBoxW(0, u"text", u"Brisavel", MB_OK), IDOK); }

TEST(MessageBoxes, TheActiveWindowLosesItsCaptureFirst) {
    HWND active = make_window(WS_VISIBLE);
    ASSERT_EQ(GetActiveWindow(), active);
    SetCapture(active);
    Recorder::get().clear();
    // The box gets no owner window, so the messages below reach the window because it is the
    // active one. The cancel comes first, and then the loss of the capture.
    EXPECT_EQ(MessageBoxW(0, u"text", u"Brisavel", MB_OK), IDOK);
    std::vector<UINT> want{WM_CANCELMODE, WM_CAPTURECHANGED};
    EXPECT_EQ(Recorder::get().messages(), want) << "a press in progress ends as cancelled";
    EXPECT_EQ(GetCapture(), 0u);
    DestroyWindow(active);
}
