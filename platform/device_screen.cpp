/*
 * Reads and stores the screen's measures as separate registry values, so one unusable value costs
 * only its own default. Reading starts from the default screen and replaces what the registry
 * holds in usable form; if the key does not open, the defaults come back whole.
 */
#include "platform/device_screen.h"

#include "platform/registry.h"

namespace {

DWORD read_screen_value(HKEY key, const char16_t* name, int fallback) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    // The upper bound also keeps the value within int: 100000 is accepted, while 0 and 100001 give
    // the fallback.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value || value == 0 || value > 100000)
        return static_cast<DWORD>(fallback);
    return value;
}

}  // namespace

DeviceScreen device_screen() {
    DeviceScreen screen = DEFAULT_DEVICE_SCREEN;
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Device", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return screen;
    screen.width = static_cast<int>(read_screen_value(key, u"ScreenWidth", screen.width));
    screen.height = static_cast<int>(read_screen_value(key, u"ScreenHeight", screen.height));
    screen.dpi = static_cast<int>(read_screen_value(key, u"ScreenDpi", screen.dpi));
    DWORD orientation = 0;
    DWORD type = 0;
    DWORD size = sizeof orientation;
    // Not read through read_screen_value(), which would refuse a stored 0, accepted here as an
    // orientation; 361 leaves the default.
    if (RegQueryValueExW(key, u"Orientation", nullptr, &type, reinterpret_cast<BYTE*>(&orientation), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof orientation && orientation <= 360)
        screen.orientation = static_cast<int>(orientation);
    RegCloseKey(key);
    return screen;
}

bool device_set_screen(const DeviceScreen& screen) {
    HKEY key = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Device", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const struct {
        const char16_t* name;
        int value;
    } values[] = {{u"ScreenWidth", screen.width},
                  {u"ScreenHeight", screen.height},
                  {u"ScreenDpi", screen.dpi},
                  {u"Orientation", screen.orientation}};
    bool stored = true;
    for (const auto& v : values) {
        const DWORD data = static_cast<DWORD>(v.value);
        // The write stands before "&& stored", so after one failure the later values are still
        // written, yet the result stays false.
        stored = RegSetValueExW(key, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
                     ERROR_SUCCESS &&
                 stored;
    }
    RegCloseKey(key);
    return stored;
}
