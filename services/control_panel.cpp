/*
 * Control-panel modules are driven through one entry function, with the message number choosing
 * the work. The wrappers call the pointer untested, so the result of applet_entry must first be
 * checked for null. applet_init then has to succeed before applets are counted or inquired.
 */
#include "services/control_panel.h"

#include <algorithm>
#include <cstring>

#include "foundation/conversions.h"
#include "platform/kernel.h"

namespace {

// A field with no zero yields exactly capacity characters, since find stops at the end of the
// array.
std::u16string bounded_text(const WCHAR* text, int capacity) {
    return std::u16string(text, std::find(text, text + capacity, u'\0'));
}

}  // namespace

APPLET_PROC applet_entry(HMODULE module) {
    if (!module)
        return nullptr;
    const FARPROC address = GetProcAddress(module, CPL_APPLET_EXPORT);
    APPLET_PROC entry = nullptr;
    static_assert(sizeof entry == sizeof address);
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
}

bool applet_init(APPLET_PROC entry) { return entry(0, CPL_INIT, 0, 0) != 0; }

int applet_count(APPLET_PROC entry) { return static_cast<int>(entry(0, CPL_GETCOUNT, 0, 0)); }

AppletInquiry applet_inquire(APPLET_PROC entry, int index) {
    NEWCPLINFO info{};
    info.dwSize = sizeof info;
    entry(0, CPL_NEWINQUIRE, index, reinterpret_cast<LPARAM>(&info));
    return AppletInquiry{bounded_text(info.szName, CPL_NAME_LENGTH), bounded_text(info.szInfo, CPL_INFO_LENGTH),
                         info.hIcon};
}

bool is_bare_module_name(const std::u16string& file) {
    static const std::u16string extension = u".cpl";
    // The strict size test refuses ".cpl" alone, while "A.CPL" passes.
    return file.size() > extension.size() && file.find_first_of(u"\\/:%") == std::u16string::npos &&
           to_lower(file.substr(file.size() - extension.size())) == extension;
}
