/*
 * Gives a device module its calls into the loading process and two helpers for DWORDs under the
 * device key. attach copies the loader's table into g_platform, whose non-zero size then marks the
 * module as attached. Both helpers test that before they call through the table, and close the key
 * they opened. Code that uses g_platform directly has to make the same test, or check the pointer
 * it needs.
 */
#pragma once
// The loading process's platform inside a device module: set by "orv_module_attach", which
// every module exports through ORV_MODULE_ATTACH. Before it ran, every call fails.
#include <cstring>

#include "platform/device_state.h"
#include "platform/module_abi.h"

namespace device_module {

inline ModulePlatform g_platform{};

inline bool attached() { return g_platform.size != 0; }

// A table smaller than this build's is refused, as the copy would read past its end; of a larger
// one only the known front part is taken.
inline void attach(const ModulePlatform* platform) {
    if (!platform || platform->size < sizeof(ModulePlatform))
        return;
    std::memcpy(&g_platform, platform, sizeof g_platform);
}

// A DWORD under the device key, or fallback.
inline DWORD device_dword(const char16_t* name, DWORD fallback) {
    if (!attached())
        return fallback;
    HKEY key = 0;
    if (g_platform.reg_open_key(HKEY_LOCAL_MACHINE, DEVICE_STATE_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return fallback;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // Type and size are both checked, so a string or a shorter value yields the fallback and not a
    // half-filled number.
    if (g_platform.reg_query_value(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        fallback = value;
    g_platform.reg_close_key(key);
    return fallback;
}

// Creates the key when it is absent; true only once the value is stored.
inline bool set_device_dword(const char16_t* name, DWORD value) {
    if (!attached())
        return false;
    HKEY key = 0;
    if (g_platform.reg_create_key(HKEY_LOCAL_MACHINE, DEVICE_STATE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr) != ERROR_SUCCESS)
        return false;
    const bool stored = g_platform.reg_set_value(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                                 sizeof value) == ERROR_SUCCESS;
    g_platform.reg_close_key(key);
    return stored;
}

}  // namespace device_module

// C linkage and default visibility keep the plain name findable in the built module. Use it once
// per module, outside any namespace.
#define ORV_MODULE_ATTACH                                                                                      \
    extern "C" __attribute__((visibility("default"))) void orv_module_attach(const ModulePlatform* platform) { \
        device_module::attach(platform);                                                                       \
    }
#define ORV_EXPORT extern "C" __attribute__((visibility("default")))
