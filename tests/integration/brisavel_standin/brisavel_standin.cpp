// A stand-in of the shell for the tests of its background companion, installed as
// \Program Files\Brisavel\Brisavel.exe of a test device. It starts as the shell does: it hands its
// command line to a running instance and ends, or, started with "run", "lock" or "runsplash",
// shows a full-screen window of the shell's class. A lock panel (red; blue when unlocked) comes up
// on "lock" and on a handed-over "lock" or "lockup", and goes on "lockoff"; each change is told
// to the lock queue as the shell tells it. Every step is written down in \Temp\brisavel.log:
//   "start WORDS", "handed over", "Please run links", "word WORDS", "locked", "unlocked", "exit"
// ORV_STANDIN_DELAY_RUNSPLASH_MS makes a start with "runsplash" wait that long before it looks for
// a running instance; ORV_STANDIN_ANSWER_DELAY_MS makes the window take that long to answer a
// handed-over command line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/common/buffered_paint.h"
#include "foundation/message_queue.h"
#include "framework/app/application.h"
#include "framework/app/application_core.h"
#include "platform/device.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel.h"
#include "platform/utf8.h"
#include "platform/window/window.h"

namespace {

bool g_locked = false;

void record(const std::string& line) {
    std::FILE* file = std::fopen(device_to_host_path(u"\\Temp\\brisavel.log").c_str(), "ab");
    if (!file)
        return;
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void tell_queue(BYTE code) {
    WriteQueue queue(LOCK_QUEUE_NAME);
    if (queue.create())
        queue.write_message(code);
}

void set_locked(HWND window, bool locked) {
    if (locked == g_locked)
        return;
    g_locked = locked;
    record(locked ? "locked" : "unlocked");
    InvalidateRect(window, nullptr, FALSE);
    tell_queue(locked ? MESSAGE_RUNLOCKDONE : MESSAGE_RUNLOCKEXIT);
}

// The panel's color.
void paint(HWND window) {
    paint_buffered(window, [](HDC dc, const RECT& area) {
        const HBRUSH brush = CreateSolidBrush(g_locked ? RGB(255, 0, 0) : RGB(0, 0, 255));
        FillRect(dc, &area, brush);
        DeleteObject(brush);
    });
}

void handed_over(HWND window, const std::u16string& words) {
    record("word " + to_utf8(words));
    if (words == u"lock" || words == u"lockup")
        set_locked(window, true);
    else if (words == u"lockoff")
        set_locked(window, false);
    SetForegroundWindow(window);
}

LRESULT procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: paint(window); return 0;
    case WM_COPYDATA: {
        if (const char* delay = std::getenv("ORV_STANDIN_ANSWER_DELAY_MS"))
            Sleep(static_cast<DWORD>(std::atoi(delay)));
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        std::u16string words(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
        handed_over(window, words == COMMAND_LINE_EMPTY ? std::u16string() : words);
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string words = argc > 1 ? argv[1] : "";
    const std::u16string command_line = from_utf8(words);
    record("start " + words);
    const char* delay = std::getenv("ORV_STANDIN_DELAY_RUNSPLASH_MS");
    if (delay && words == "runsplash")
        Sleep(static_cast<DWORD>(std::atoi(delay)));
    if (Application::show_running_instance_open_bracket(command_line, u"Brisavel")) {
        record("handed over");
        return 0;
    }
    if (words != "run" && words != "lock" && words != "runsplash") {
        Application::show_running_instance_close_bracket();
        record("Please run links");
        return 0;
    }
    const std::u16string class_name = window_class_for(u"Brisavel");
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.lpszClassName = class_name.c_str();
    RegisterClassW(&window_class);
    const HWND window = CreateWindowExW(0, class_name.c_str(), u"Brisavel", WS_VISIBLE, 0, 0,
                                        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, 0, nullptr);
    Application::show_running_instance_close_bracket();
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    if (words == "lock")
        set_locked(window, true);
    MSG message{};
    while (GetMessageW(&message, 0, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    record("exit");
    return 0;
}
