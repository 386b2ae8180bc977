#pragma once
// The control-panel applet protocol: a module ("*.cpl") exports CPlApplet, which answers the
// messages below for each of its applets.
#include "platform/types.h"

constexpr UINT CPL_INIT = 1;
constexpr UINT CPL_GETCOUNT = 2;
constexpr UINT CPL_INQUIRE = 3;
constexpr UINT CPL_SELECT = 4;
constexpr UINT CPL_DBLCLK = 5;
constexpr UINT CPL_STOP = 6;
constexpr UINT CPL_EXIT = 7;
constexpr UINT CPL_NEWINQUIRE = 8;

constexpr int CPL_NAME_LENGTH = 32;
constexpr int CPL_INFO_LENGTH = 64;

// The 468-byte record of CPL_NEWINQUIRE (lParam2). The texts need not end in a zero.
struct NEWCPLINFO {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHelpContext;
    LONG lData;  // handed back with CPL_DBLCLK and CPL_STOP
    HICON hIcon;
    WCHAR szName[CPL_NAME_LENGTH];
    WCHAR szInfo[CPL_INFO_LENGTH];
    WCHAR szHelpFile[128];
};
static_assert(sizeof(NEWCPLINFO) == 468);

// LONG CPlApplet(HWND window, UINT message, LPARAM parameter1, LPARAM parameter2).
using APPLET_PROC = LONG (*)(HWND, UINT, LPARAM, LPARAM);
inline constexpr char CPL_APPLET_EXPORT[] = "CPlApplet";
