#pragma once
// What every control-panel module of the device shares: a table of applets answered through
// CPlApplet. An applet's icon is icon resource 100 + its index of the module; starting it opens
// a window titled with its name that shows its info and, where it has one, the phone's state.
#include <cstring>
#include <string>

#include "device/modules/attached_platform.h"
#include "platform/cpl.h"

namespace device_module {

struct AppletSpec {
    const char16_t* name;
    const char16_t* info;
    std::u16string (*state)();  // the state the applet's window shows, or null
};

constexpr WORD APPLET_ICON_BASE = 100;

// Copies at most capacity characters; a text that fills the field gets no terminator.
inline void copy_field(WCHAR* field, int capacity, const char16_t* text) {
    std::memset(field, 0, sizeof(WCHAR) * static_cast<std::size_t>(capacity));
    for (int i = 0; i < capacity && text[i]; ++i)
        field[i] = text[i];
}

inline HICON applet_icon(const char16_t* module_file, int index) {
    if (!g_platform.load_icon || !g_platform.get_module_handle)
        return 0;
    const HMODULE module = g_platform.get_module_handle(module_file);
    return module ? g_platform.load_icon(
                        module, reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(APPLET_ICON_BASE + index)))
                  : 0;
}

inline void start_applet(const AppletSpec& applet) {
    if (!g_platform.message_box)
        return;
    std::u16string text = applet.info;
    if (applet.state)
        text += u"\n" + applet.state();
    g_platform.message_box(0, text.c_str(), applet.name, 0);
}

// The answer of CPlApplet for a module of count applets.
inline LONG applet_message(const char16_t* module_file, const AppletSpec* applets, int count, UINT message,
                           LPARAM parameter1, LPARAM parameter2) {
    const bool valid = parameter1 >= 0 && parameter1 < count;
    switch (message) {
    case CPL_INIT: return attached() ? 1 : 0;
    case CPL_GETCOUNT: return count;
    case CPL_NEWINQUIRE: {
        auto* info = reinterpret_cast<NEWCPLINFO*>(parameter2);
        if (!valid || !info || info->dwSize < sizeof(NEWCPLINFO))
            return 1;
        const AppletSpec& applet = applets[parameter1];
        info->lData = static_cast<LONG>(parameter1);
        info->hIcon = applet_icon(module_file, static_cast<int>(parameter1));
        copy_field(info->szName, CPL_NAME_LENGTH, applet.name);
        copy_field(info->szInfo, CPL_INFO_LENGTH, applet.info);
        return 0;
    }
    case CPL_DBLCLK:
        if (!valid)
            return 1;
        start_applet(applets[parameter1]);
        return 0;
    case CPL_STOP:
    case CPL_EXIT: return 0;
    default: return 1;
    }
}

}  // namespace device_module
