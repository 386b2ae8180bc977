#pragma once
// The shell's program execution and special folders.
#include "platform/types.h"

// Special folders (device paths): CSIDL_PROGRAMS "\Windows\Start Menu\Programs",
// CSIDL_PERSONAL "\My Documents", CSIDL_STARTUP "\Windows\StartUp", CSIDL_STARTMENU
// "\Windows\Start Menu", CSIDL_WINDOWS "\Windows", CSIDL_PROGRAM_FILES "\Program Files".
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_STARTMENU = 0x000B;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The special folder's path into path (MAX_PATH characters); false for an unknown folder.
// create: make the folder when it is missing.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int csidl, BOOL create);

// An item list stands for a special folder only: it holds the folder's path. Free it with
// CoTaskMemFree (platform/kernel.h).
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* items);
// path: MAX_PATH characters.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST items, LPWSTR path);

constexpr ULONG SEE_MASK_CLASSNAME = 0x00000001;
constexpr ULONG SEE_MASK_CLASSKEY = 0x00000003;
constexpr ULONG SEE_MASK_IDLIST = 0x00000004;
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_DDEWAIT = 0x00000100;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

struct SHELLEXECUTEINFOW {
    DWORD cbSize;  // 60, the record's size on the phone; any value is accepted
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
using SHELLEXECUTEINFO = SHELLEXECUTEINFOW;
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// Verb "open" (or none): a program (a host executable, "*.exe") is started with lpParameters as
// its command line; another file is opened with the program registered for its extension under
// HKEY_CLASSES_ROOT (".ext" -> class, class\Shell\Open\Command = "program" %1), which gets
// the file's path as its command line. hProcess receives the process with
// SEE_MASK_NOCLOSEPROCESS (close it with CloseHandle); hInstApp is > 32 on success.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
