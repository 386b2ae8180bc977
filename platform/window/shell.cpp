// The phone shell's calls on this device: no soft-key menu bar, a touch device ("PocketPC"),
// the input panel down unless a window asked for it.
#include "platform/window/shell.h"

#include "platform/device_state.h"
#include "platform/window/window.h"
#include "platform/window/input_panel.h"
#include "platform/window/wm_state.h"

#include <algorithm>
#include <cstring>

namespace {

// The size is in bytes and must cover the terminating zero: "PocketPC" needs 2 * 9 = 18. A smaller
// buffer is left untouched and the call fails, so the text is not cut short.
bool copy_text(const char16_t* text, UINT bytes, void* data) {
    std::size_t n = std::char_traits<char16_t>::length(text);
    if (!data || bytes < 2 * (n + 1))
        return false;
    std::memcpy(data, text, 2 * (n + 1));
    return true;
}

RECT screen_rect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace

// FALSE with a menu bar handle of 0 tells the caller that no bar was made.
BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (info)
        info->hwndMB = 0;
    return FALSE;
}

BOOL SHFullScreen(HWND window, DWORD state) {
    if (!IsWindow(window))
        return FALSE;
    // Showing wins when both flags are set. Other flags are accepted and have no effect here.
    if (state & SHFS_SHOWSIPBUTTON)
        wm::want_input_panel_button(window, true);
    else if (state & SHFS_HIDESIPBUTTON)
        wm::want_input_panel_button(window, false);
    return TRUE;
}

BOOL SHSipInfo(UINT action, UINT param, void* data, UINT ini) {
    return SystemParametersInfoW(action, param, data, ini);
}

// A window of 0 is accepted, but a handle that names no window is refused. States other than up
// and down succeed without changing anything.
BOOL SHSipPreference(HWND window, SIPSTATE state) {
    if (window && !IsWindow(window))
        return FALSE;
    if (state == SIP_UP)
        wm::set_input_panel(true, window);
    else if (state == SIP_DOWN || state == SIP_FORCEDOWN)
        wm::set_input_panel(false, window);
    return TRUE;
}

BOOL SHInitExtraControls() { return TRUE; }

BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT) {
    switch (action) {
    case SPI_GETPLATFORMTYPE: return copy_text(u"PocketPC", param, data);
    case SPI_GETOEMINFO: return copy_text(u"Orvane phone", param, data);
    case SPI_GETWORKAREA:
        if (!data)
            return FALSE;
        *static_cast<RECT*>(data) = screen_rect();
        return TRUE;
    case SPI_GETSIPINFO: {
        if (!data)
            return FALSE;
        auto* info = static_cast<SIPINFO*>(data);
        // The answer is built apart and copied whole, so whatever the caller had in the structure,
        // cbSize included, is overwritten.
        SIPINFO out{};
        out.cbSize = sizeof(SIPINFO);
        const bool up = wm::input_panel_up();
        out.fdwFlags = up ? SIPF_ON : SIPF_OFF;
        // The visible desktop is the screen above the panel while it is up.
        out.rcSipRect = wm::input_panel_rect();
        out.rcVisibleDesktop = screen_rect();
        // On a screen of 240 by 320 with the top of the panel at 240, the visible desktop is (0,
        // 0, 240, 240). With the panel down it is the whole screen.
        if (up)
            out.rcVisibleDesktop.bottom = out.rcSipRect.top;
        *info = out;
        return TRUE;
    }
    default: return FALSE;
    }
}

// The size the caller filled in is not checked. The structure is cleared and written in full, so
// it must be a complete OSVERSIONINFOW.
BOOL GetVersionExW(OSVERSIONINFOW* info) {
    if (!info)
        return FALSE;
    *info = OSVERSIONINFOW{};
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    const DeviceVersion version = device_version();
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    info->dwBuildNumber = 1;
    info->dwPlatformId = VER_PLATFORM_WIN32_CE;
    return TRUE;
}
