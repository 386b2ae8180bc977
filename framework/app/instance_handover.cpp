// The running-instance protocol: a named mutex serialises the starts, the enumeration finds the
// running instance's main window (or its message box) and hands it the command line. A window
// that does not take the line (gone, hung, refusing) is passed over and the search starts again,
// so that a start never ends as handed over while no instance has the line.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "framework/app/application.h"
#include "framework/app/application_core.h"
#include "platform/kernel.h"
#include "platform/window/window.h"

namespace {

struct HandOver {
    std::u16string command_line;
    std::u16string application_name;
    std::u16string class_name;
    HANDLE mutex = 0;
    bool instance_found = false;
    bool search_again = false;
    std::vector<HWND> passed_over;  // windows that did not take the line in this start
};

// How long a start waits for the running instance to take its line.
constexpr UINT HAND_OVER_TIMEOUT_MS = 5000;

HandOver& hand_over() {
    static HandOver state;
    return state;
}

// Sends the command line as WM_COPYDATA: UTF-16 without a terminating zero. False when the
// window did not take it.
bool send_command_line(HWND window, const std::u16string& text) {
    COPYDATASTRUCT data{};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(text.size() * sizeof(char16_t));
    data.lpData = const_cast<char16_t*>(text.data());
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                               HAND_OVER_TIMEOUT_MS, &ignored) != 0;
}

// The running instance was found: hands it the line, or refuses a line too long to travel.
void hand_over_to(HWND window, HandOver& state) {
    const std::u16string text = state.command_line.empty() ? std::u16string(COMMAND_LINE_EMPTY) : state.command_line;
    const std::size_t bytes = text.size() * sizeof(char16_t);
    if (bytes > COPYDATA_MAX_BYTES) {
        log() << "Application::EnumProc command line refused: "
              << static_cast<int>(std::min<std::size_t>(bytes, 0x7FFFFFFF)) << " bytes are over the limit of "
              << static_cast<int>(COPYDATA_MAX_BYTES) << "\n";
        state.instance_found = true;  // the instance runs on; this start ends without its line
        return;
    }
    if (send_command_line(window, text)) {
        state.instance_found = true;
        log() << "Application::EnumProc window found 2\n";
        return;
    }
    log() << "Application::EnumProc hwnd=" << static_cast<int>(window) << " did not take the command line\n";
    state.passed_over.push_back(window);
    state.search_again = true;
}

}  // namespace

bool Application::show_running_instance_open_bracket(const std::u16string& command_line,
                                                     const std::u16string& application_name) {
    log() << "Application::show_running_instance_open_bracket cmd_line=" << command_line << "\n";
    HandOver& state = hand_over();
    state.application_name = application_name;
    state.class_name = window_class_for(application_name);
    state.command_line = command_line;
    state.instance_found = false;
    state.mutex = CreateMutexW(nullptr, FALSE, state.class_name.c_str());
    if (!state.mutex) {
        log() << "Application::show_running_instance_open_bracket mutex==0\n";
        return false;
    }
    WaitForSingleObject(state.mutex, INFINITE);
    state.passed_over.clear();
    do {
        state.search_again = false;
        EnumWindows(&Application::EnumProc, 0);
    } while (state.search_again && !state.instance_found);
    return state.instance_found;
}

BOOL Application::EnumProc(HWND window, LPARAM) {
    HandOver& state = hand_over();
    char16_t class_name[39] = {};
    GetClassNameW(window, class_name, 39);
    class_name[38] = 0;
    if (GetParent(window))
        return TRUE;
    if (std::find(state.passed_over.begin(), state.passed_over.end(), window) != state.passed_over.end())
        return TRUE;
    const std::u16string found_class(class_name);
    if (found_class == state.class_name) {
        log() << "Application::EnumProc window found hwnd=" << static_cast<int>(window) << " 1\n";
        hand_over_to(window, state);
        return FALSE;
    }
    if (found_class == u"Dialog") {
        char16_t title[260] = {};
        GetWindowTextW(window, title, 260);
        title[259] = 0;
        if (state.application_name == title) {
            log() << "Application::EnumProc window found 2\n";
            state.instance_found = true;
            SetForegroundWindow(window);
            return FALSE;
        }
    }
    return TRUE;
}

void Application::show_running_instance_close_bracket() {
    HandOver& state = hand_over();
    if (!state.mutex)
        return;
    ReleaseMutex(state.mutex);
    CloseHandle(state.mutex);
    state.mutex = 0;
}
