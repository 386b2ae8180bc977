// The running-instance protocol: a named mutex serialises the starts, the enumeration finds the
// running instance's main window (or its message box) and hands it the command line.
#include <string>

#include "foundation/log.h"
#include "framework/app/application.h"
#include "framework/app/application_core.h"
#include "platform/kernel.h"
#include "platform/window.h"

namespace {

struct HandOver {
    std::u16string command_line;
    std::u16string application_name;
    std::u16string class_name;
    HANDLE mutex = 0;
    bool instance_found = false;
};

HandOver& hand_over() {
    static HandOver state;
    return state;
}

// Sends the command line as WM_COPYDATA: UTF-16 without a terminating zero.
void send_command_line(HWND window, const std::u16string& command_line) {
    const std::u16string text = command_line.empty() ? std::u16string(COMMAND_LINE_EMPTY) : command_line;
    COPYDATASTRUCT data{};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(text.size() * sizeof(char16_t));
    data.lpData = const_cast<char16_t*>(text.data());
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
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
    EnumWindows(&Application::EnumProc, 0);
    return state.instance_found;
}

BOOL Application::EnumProc(HWND window, LPARAM) {
    HandOver& state = hand_over();
    char16_t class_name[39] = {};
    GetClassNameW(window, class_name, 39);
    class_name[38] = 0;
    if (GetParent(window))
        return TRUE;
    const std::u16string found_class(class_name);
    if (found_class == state.class_name) {
        log() << "Application::EnumProc window found hwnd=" << static_cast<int>(window) << " 1\n";
        state.instance_found = true;
        send_command_line(window, state.command_line);
        log() << "Application::EnumProc window found 2\n";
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
