// The phone's own programs on this device (dialler, messaging, calendar, synchronisation, camera,
// browser, Parlet): one program installed under each name. At start it appends one line to
// \Temp\launches.log, "<local time>\t<pid>\t<device path>\t<command line>\n" with the command line
// escaped (\\, \t, \n, \r, \xHH), written at once so that programs starting together never mix
// their lines. Each program runs once: a start while it runs hands its command line to the
// running copy, which shows it and comes to the front. The window shows its title over its
// command line, or, when the command line names a local page (a device path ending in ".htm" or
// ".html", read up to PAGE_MAX_BYTES), the page's text scrolled with the stylus; it ends on
// WM_CLOSE.
// HKEY_LOCAL_MACHINE\Software\Orvane\Device\Programs\<file name> may set the window's "Title"
// and "Class" (both default to the base name) and "IgnoreClose" (a DWORD; non-zero keeps it open).
// Without a display it records its start and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/common/buffered_paint.h"
#include "device/common/launch_record.h"
#include "device/phoneprog/page_view.h"
#include "device/phoneprog/running_copy.h"
#include "platform/device.h"
#include "platform/device_state.h"
#include "platform/files.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/utf8.h"
#include "platform/window/window.h"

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
PageView g_page;

// Shows a command line: the page it names, or the line itself.
void show_command_line(const std::u16string& command_line) {
    g_command_line = command_line;
    g_page.clear();
    if (const auto path = local_page_path(command_line))
        if (auto blocks = read_page(*path))
            g_page.show(std::move(*blocks));
}

// Text in a font of the given pixel height and weight.
void draw_text(HDC dc, const std::u16string& text, RECT area, LONG height, LONG weight, COLORREF color, UINT format) {
    with_font(dc, height, weight, [&] {
        SetTextColor(dc, color);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text.c_str(), -1, &area, format);
    });
}

void fill(HDC dc, const RECT& area, COLORREF color) {
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// A title band with the program's name over its command line or its page.
void paint(HWND window) {
    paint_buffered(window, [](HDC dc, const RECT& area) {
        constexpr LONG BAND = 48, MARGIN = 12;
        constexpr COLORREF BACKGROUND = RGB(245, 247, 250);
        fill(dc, area, BACKGROUND);
        const RECT body{area.left + MARGIN, area.top + BAND + MARGIN, area.right - MARGIN, area.bottom - MARGIN};
        if (g_page.empty())
            draw_text(dc, g_command_line, body, BODY_TEXT_HEIGHT, FW_NORMAL, BODY_TEXT_COLOR, DT_LEFT | DT_WORDBREAK);
        else
            g_page.paint(dc, body);
        // The page scrolls under the band.
        fill(dc, RECT{area.left, area.top, area.right, body.top}, BACKGROUND);
        const RECT band{area.left, area.top, area.right, area.top + BAND};
        fill(dc, band, RGB(31, 108, 189));
        draw_text(dc, g_title, band, 20, FW_BOLD, RGB(255, 255, 255), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    });
}

int stylus_y(LPARAM lparam) { return static_cast<short>(HIWORD(static_cast<DWORD>(lparam))); }

LRESULT procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: paint(window); return 0;
    case WM_COPYDATA:
        show_command_line(handed_command_line(lparam));
        InvalidateRect(window, nullptr, FALSE);
        SetForegroundWindow(window);
        return TRUE;
    case WM_LBUTTONDOWN:
        SetCapture(window);
        g_page.press(stylus_y(lparam));
        return 0;
    case WM_MOUSEMOVE:
        if (g_page.drag(stylus_y(lparam)))
            InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        g_page.lift();
        ReleaseCapture();
        return 0;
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
    const std::u16string command_line = argc > 1 ? from_utf8(argv[1]) : std::u16string();
    const std::u16string device_path = device_module_path();
    record_launch(device_path, command_line);
    if (headless())
        return 0;
    RunningCopy running(device_path);
    if (running.hand_over(command_line))
        return 0;
    show_command_line(command_line);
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
    running.release();
    MSG message{};
    while (GetMessageW(&message, 0, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
