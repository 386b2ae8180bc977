#pragma once
// Icons: ARGB images behind icon handles, drawn by blending onto 5-6-5 device contexts. A
// program's icon is the PNG "<file>.png" beside it; icon resource N of a module is the PNG
// "<module file>.<N>.png" beside the module. LoadIconW and DestroyIcon are declared with the
// window functions.
#include <cstdint>
#include <vector>

#include "platform/types.h"

struct SHFILEINFO {
    HICON hIcon;
    int iIcon;  // the icon's index in the system's icon list
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};

constexpr UINT SHGFI_LARGEICON = 0x0000;
constexpr UINT SHGFI_SMALLICON = 0x0001;
constexpr UINT SHGFI_ICON = 0x0100;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

// SHGFI_ICON hands out a new icon that the caller destroys: a program's own PNG, a shortcut's
// target's icon, a generic icon for any other file or folder. A missing path answers 0 and a null
// icon. SHGFI_SYSICONINDEX sets iIcon (0 is the generic icon). The answer is non-zero on success.
DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFO* info, UINT size, UINT flags);

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_DEFAULTSIZE = 0x0040;

// IMAGE_ICON only: resource name of the module, scaled to cx x cy (0: the system's icon size).
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;

// Draws the icon at (x, y) of a memory context's bitmap, scaled to cx x cy (0: its own size),
// blended by its alpha (DI_IMAGE alone ignores the alpha). Step and brush are not used.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush, UINT flags);

// Icons made from pixels (0xAARRGGBB, rows top-down), for tools and tests; 0 for a size outside
// 1 to ICON_MAX_SIDE or too few pixels.
constexpr int ICON_MAX_SIDE = 1024;
HICON create_icon_argb(int width, int height, const std::vector<std::uint32_t>& pixels);
// The icon's size and pixels; false for a handle that is not an icon.
bool icon_argb(HICON icon, int& width, int& height, std::vector<std::uint32_t>& pixels);
// How many icons exist in this process (a leak shows as growth).
std::size_t icon_object_count();
