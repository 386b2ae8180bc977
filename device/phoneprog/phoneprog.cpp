// The phone's own programs on this device (dialler, messaging, calendar, synchronisation, camera,
// browser, Parlet): one program installed under each name. At start it appends one line to
// \Temp\launches.log, "<local time>\t<pid>\t<device path>\t<command line>\n" with the command line
// escaped (\\, \t, \n, \r, \xHH), written at once so that programs starting together never mix
// their lines. Then it shows a window with its title over its command line, and ends on WM_CLOSE.
// HKEY_LOCAL_MACHINE\Software\Orvane\Device\Programs\<file name> may set the window's "Title"
// and "Class" (both default to the base name) and "IgnoreClose" (a DWORD; non-zero keeps it open).
// Without a display it records its start and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/common/buffered_paint.h"
#include "device/common/launch_record.h"
#include "platform/device.h"
#include "platform/device_state.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/utf8.h"
#include "platform/window.h"

namespace {

std::u16string g_command_line;
bool g_ignore_close = false;

std::u16string file_part(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

std::u16string base_part(const std::u16string& path) {
    const std::u16string file = file_part(path);
    const std::size_t dot = file.rfind(u'.');
    return dot == std::u16string::npos ? file : file.substr(0, dot);
}

bool headless() {
    const char* forced = std::getenv("ORVANE_HEADLESS");
    const char* display = std::getenv("DISPLAY");
    return (forced && std::string(forced) == "1") || !display || !*display;
}

std::u16string g_title;

// Text in a font of the given pixel height and weight.
void draw_text(HDC dc, const std::u16string& text, RECT area, LONG height, LONG weight, COLORREF color, UINT format) {
    LOGFONTW font{};
    font.lfHeight = -height;
    font.lfWeight = weight;
    font.lfQuality = CLEARTYPE_QUALITY;
    const HFONT made = CreateFontIndirectW(&font);
    const HGDIOBJ previous = SelectObject(dc, made);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), -1, &area, format);
    SelectObject(dc, previous);
    DeleteObject(made);
}

void fill(HDC dc, const RECT& area, COLORREF color) {
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// A title band with the program's name over its command line.
void paint(HWND window) {
    paint_buffered(window, [](HDC dc, const RECT& area) {
        constexpr LONG BAND = 48, MARGIN = 12;
        fill(dc, area, RGB(245, 247, 250));
        const RECT band{area.left, area.top, area.right, area.top + BAND};
        fill(dc, band, RGB(31, 108, 189));
        draw_text(dc, g_title, band, 20, FW_BOLD, RGB(255, 255, 255), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        const RECT body{area.left + MARGIN, band.bottom + MARGIN, area.right - MARGIN, area.bottom - MARGIN};
        draw_text(dc, g_command_line, body, 16, FW_NORMAL, RGB(27, 42, 58), DT_LEFT | DT_WORDBREAK);
    });
}

LRESULT procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: paint(window); return 0;
    case WM_CLOSE:
        if (!g_ignore_close)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_command_line = argc > 1 ? from_utf8(argv[1]) : std::u16string();
    const std::u16string device_path = device_module_path();
    record_launch(device_path, g_command_line);
    if (headless())
        return 0;
    const std::u16string settings = std::u16string(DEVICE_STATE_KEY) + u"\\Programs\\" + file_part(device_path);
    g_title = base_part(device_path);
    std::u16string class_name = g_title;
    state_get_string(HKEY_LOCAL_MACHINE, settings, u"Title", g_title);
    state_get_string(HKEY_LOCAL_MACHINE, settings, u"Class", class_name);
    DWORD ignore_close = 0;
    state_get_dword(HKEY_LOCAL_MACHINE, settings, u"IgnoreClose", ignore_close);
    g_ignore_close = ignore_close != 0;

    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.lpszClassName = class_name.c_str();
    if (!RegisterClassW(&window_class))
        return 1;
    const HWND window =
        CreateWindowExW(0, class_name.c_str(), g_title.c_str(), WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, 0, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOW);
    MSG message{};
    while (GetMessageW(&message, 0, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
