// The icon functions of the system interface over icon objects.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/case_map.h"
#include "platform/device.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/icons/icons.h"
#include "platform/icons/icon_object.h"
#include "platform/kernel.h"
#include "platform/module_abi.h"
#include "platform/shortcut_file.h"
#include "platform/window/window.h"

namespace {

bool host_file_exists(const std::string& host) {
    struct stat info {};
    return !host.empty() && ::stat(host.c_str(), &info) == 0;
}

bool ends_with_folded(const std::u16string& text, const std::u16string& suffix) {
    return text.size() >= suffix.size() && fold_case(text.substr(text.size() - suffix.size())) == suffix;
}

// The system's icon list: index 0 is the generic icon, every icon file gets the next index.
int system_icon_index(const std::string& host_png) {
    static std::mutex mutex;
    static std::map<std::string, int> indexes;
    std::lock_guard<std::mutex> lock(mutex);
    const auto [entry, added] = indexes.emplace(host_png, static_cast<int>(indexes.size()) + 1);
    return entry->second;
}

HICON icon_from_png(const std::string& host_png, int width, int height) {
    ArgbImage image;
    if (!load_png_image(host_png, image))
        return 0;
    return icon_add(scale_image(image, width, height));
}

std::u16string module_file(HINSTANCE instance) {
    char16_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH + 1);
    return length == 0 || length > MAX_PATH ? std::u16string() : std::u16string(path, length);
}

// Icon resource N of a module: "<module file>.<N>.png" beside it.
HICON load_icon_resource(HINSTANCE instance, LPCWSTR name, int width, int height) {
    if (!instance || !name || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string module = module_file(instance);
    if (module.empty())
        return 0;
    const auto number = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
    const std::string host = device_to_host_path(module) + "." + std::to_string(number) + ".png";
    const HICON icon = host_file_exists(host) ? icon_from_png(host, width, height) : 0;
    if (!icon)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return icon;
}

std::uint8_t blend(std::uint32_t source, std::uint32_t destination, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((source * alpha + destination * (255 - alpha) + 127) / 255);
}

std::uint16_t blend_565(std::uint16_t pixel, std::uint32_t argb, bool use_alpha) {
    const std::uint32_t alpha = use_alpha ? argb >> 24 : 255;
    const std::uint32_t r = (pixel >> 11) * 255 / 31, g = ((pixel >> 5) & 0x3F) * 255 / 63,
                        b = (pixel & 0x1F) * 255 / 31;
    return pack_565(blend((argb >> 16) & 0xFF, r, alpha), blend((argb >> 8) & 0xFF, g, alpha),
                    blend(argb & 0xFF, b, alpha));
}

// Device modules load their icons and show their windows through the loading process.
const bool g_module_ui_registered = (module_platform_set_ui(LoadIconW, DestroyIcon, MessageBoxW), true);

}  // namespace

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    return load_icon_resource(instance, name, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT) {
    if (type != IMAGE_ICON || cx < 0 || cy < 0 || cx > ICON_MAX_SIDE || cy > ICON_MAX_SIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return load_icon_resource(instance, name, cx ? cx : GetSystemMetrics(SM_CXICON),
                              cy ? cy : GetSystemMetrics(SM_CYICON));
}

BOOL DestroyIcon(HICON icon) {
    if (!icon_get(icon) || !handle_remove(icon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD, SHFILEINFO* info, UINT size, UINT flags) {
    if (!path || !info || size < sizeof(SHFILEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    info->hIcon = 0;
    std::u16string file = path;
    if (!host_file_exists(device_to_host_path(file))) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // A shortcut shows its target's icon.
    if (ends_with_folded(file, u".lnk"))
        file = shortcut_file_target(file);
    const bool small = (flags & SHGFI_SMALLICON) != 0;
    const int width = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    const int height = GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
    const std::string host_png = file.empty() ? std::string() : device_to_host_path(file + u".png");
    HICON icon = 0;
    int index = 0;
    if (host_file_exists(host_png) && host_file_exists(device_to_host_path(file))) {
        icon = (flags & SHGFI_ICON) ? icon_from_png(host_png, width, height) : 0;
        index = system_icon_index(host_png);
    }
    if ((flags & SHGFI_ICON) && !icon) {
        icon = icon_add(generic_file_image(width, height));
        index = 0;
    }
    if (flags & SHGFI_ICON)
        info->hIcon = icon;
    if (flags & SHGFI_SYSICONINDEX)
        info->iIcon = index;
    return 1;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
    const auto object = icon_get(icon);
    DcState state;
    if (!object || !gdi_dc_state(dc, state) || !state.bitmap || cx < 0 || cy < 0 || cx > ICON_MAX_SIDE ||
        cy > ICON_MAX_SIDE || (flags & DI_NORMAL) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ArgbImage& own = object->image();
    const ArgbImage image = scale_image(own, cx ? cx : own.width, cy ? cy : own.height);
    const GdiBitmap& bitmap = *state.bitmap;
    const bool use_alpha = (flags & DI_MASK) != 0;
    for (int row = std::max(0, -y); row < image.height && y + row < bitmap.height; ++row) {
        std::uint16_t* line = bitmap.row(y + row);
        for (int column = std::max(0, -x); column < image.width && x + column < bitmap.width; ++column) {
            const std::uint32_t argb = image.pixels[static_cast<std::size_t>(row) * image.width + column];
            if (use_alpha && (argb >> 24) == 0)
                continue;
            line[x + column] = blend_565(line[x + column], argb, use_alpha);
        }
    }
    return TRUE;
}
