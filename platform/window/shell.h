#pragma once
// The phone shell: soft-key menu bar, full-screen switches, input panel, platform and version
// queries. They answer from the device's settings with neutral defaults: a touch device
// ("PocketPC"), no menu bar, the input panel down.
#include "platform/types.h"

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
};

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
constexpr DWORD SHCMBF_HMENU = 0x0010;

// Sent to the menu bar: wParam the virtual key, lParam MAKELPARAM(mask, bits).
constexpr UINT SHCMBM_OVERRIDEKEY = 0x0400 + 403;
constexpr WORD SHMBOF_NODEFAULT = 0x0001;
constexpr WORD SHMBOF_NOTIFY = 0x0002;

// SHFullScreen states.
constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop;
    RECT rcSipRect;
    DWORD dwImDataSize;
    std::uint32_t pvImData;  // kept 32 bits wide, so that the record is 48 bytes as on the phone
};

constexpr DWORD SIPF_OFF = 0x0000;
constexpr DWORD SIPF_ON = 0x0001;
constexpr DWORD SIPF_DOCKED = 0x0002;
constexpr DWORD SIPF_LOCKED = 0x0004;

enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };

// SystemParametersInfoW actions.
constexpr UINT SPI_SETWORKAREA = 47;
constexpr UINT SPI_GETWORKAREA = 48;
constexpr UINT SPI_SETSIPINFO = 224;
constexpr UINT SPI_GETSIPINFO = 225;
constexpr UINT SPI_GETPLATFORMTYPE = 257;
constexpr UINT SPI_GETOEMINFO = 258;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
constexpr DWORD VER_PLATFORM_WIN32_CE = 3;

// Creates no bar on this device: answers FALSE and leaves hwndMB null.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
BOOL SHFullScreen(HWND window, DWORD state);
// SPI_GETSIPINFO fills the SIPINFO (flags, visible desktop = the screen above the panel).
BOOL SHSipInfo(UINT action, UINT param, void* data, UINT ini);
BOOL SHSipPreference(HWND window, SIPSTATE state);
BOOL SHInitExtraControls();
// SPI_GETPLATFORMTYPE and SPI_GETOEMINFO copy text into data (param = its size in bytes);
// SPI_GETWORKAREA and SPI_GETSIPINFO fill a RECT and a SIPINFO.
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT ini);
BOOL GetVersionExW(OSVERSIONINFOW* info);
