// "ctlpnl.exe": starts one control-panel applet, "ctlpnl.exe "file.cpl,index"". It records its
// start in \Temp\launches.log like every phone program, loads the module by its bare name from
// \Windows, checks the index against the module's applet count and starts the applet, whose
// window it waits for; then the applet is stopped and the module told to exit. Exit code 0 once
// the applet ran, 1 otherwise (the reason on stderr).
#include <cstdio>
#include <cstring>
#include <string>

#include "device/common/launch_record.h"
#include "platform/cpl.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/utf8.h"
#include "platform/window/window.h"

namespace {

int failed(const std::string& message) {
    std::fprintf(stderr, "ctlpnl: %s\n", message.c_str());
    return 1;
}

std::u16string unquoted(std::u16string text) {
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return text.substr(1, text.size() - 2);
    return text;
}

// The whole text as a decimal index; false for anything else.
bool parse_index(const std::u16string& text, int& index) {
    if (text.empty() || text.size() > 6)
        return false;
    index = 0;
    for (const char16_t ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
        index = index * 10 + (ch - u'0');
    }
    return true;
}

APPLET_PROC entry_of(HMODULE module) {
    const FARPROC address = GetProcAddress(module, CPL_APPLET_EXPORT);
    APPLET_PROC entry = nullptr;
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
}

int run_applet(APPLET_PROC entry, int index) {
    if (!entry(0, CPL_INIT, 0, 0))
        return failed("the module refused to start");
    const LONG count = entry(0, CPL_GETCOUNT, 0, 0);
    if (index >= count)
        return failed("the module has " + std::to_string(count) + " applets, no applet " + std::to_string(index));
    NEWCPLINFO info{};
    info.dwSize = sizeof info;
    entry(0, CPL_NEWINQUIRE, index, reinterpret_cast<LPARAM>(&info));
    if (info.hIcon)
        DestroyIcon(info.hIcon);
    const LONG started = entry(0, CPL_DBLCLK, index, info.lData);
    entry(0, CPL_STOP, index, info.lData);
    entry(0, CPL_EXIT, 0, 0);
    return started == 0 ? 0 : failed("the applet did not start");
}

}  // namespace

int main(int argc, char** argv) {
    const std::u16string command_line = argc > 1 ? from_utf8(argv[1]) : std::u16string();
    record_launch(device_module_path(), command_line);
    const std::u16string key = unquoted(command_line);
    const std::size_t comma = key.find(u',');
    int index = 0;
    if (comma == std::u16string::npos || !parse_index(key.substr(comma + 1), index))
        return failed("usage: ctlpnl.exe \"file.cpl,index\"");
    const std::u16string file = key.substr(0, comma);
    // Applets come from the modules of \Windows only.
    if (file.empty() || file.find_first_of(u"\\/:") != std::u16string::npos)
        return failed("'" + to_utf8(file) + "' is not a bare module name");
    const HMODULE module = LoadLibraryW(file.c_str());
    if (!module)
        return failed("cannot load '" + to_utf8(file) + "'");
    const APPLET_PROC entry = entry_of(module);
    const int result = entry ? run_applet(entry, index) : failed("'" + to_utf8(file) + "' has no CPlApplet");
    FreeLibrary(module);
    return result;
}
