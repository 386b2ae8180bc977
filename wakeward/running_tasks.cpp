/*
 * Keeps a snapshot of the visible, titled top-level windows and can ask one of them to close.
 * refresh() rebuilds the list through an EnumWindows callback, and window() and close() then take
 * indexes into it. An index holds only until the next refresh(), and windows opened or closed in
 * between go unnoticed.
 */
#include "wakeward/running_tasks.h"

#include <algorithm>
#include <array>

#include "platform/kernel.h"
#include "platform/window.h"

namespace {

constexpr std::array<const char16_t*, 6> EXCLUDED_CLASSES = {u"Brisavel", u"Explore", u"MS_SIPBUTTON",
                                                             u"Dialog",   u"MSClog",  u"BOOKWIN"};
constexpr const char16_t* DESKTOP_CLASS = u"DesktopExplorerWindow";
// The shell's own window is none of the tasks.
constexpr const char16_t* SHELL_CLASS = u"FacetorClass_Brisavel";
constexpr int TITLE_CHARS = 256;
constexpr int CLASS_CHARS = 255;

bool excluded(const std::u16string& class_name) {
    return class_name == SHELL_CLASS ||
           std::any_of(EXCLUDED_CLASSES.begin(), EXCLUDED_CLASSES.end(),
                       [&](const char16_t* excluded_class) { return class_name == excluded_class; });
}

}  // namespace

// The callback is static, so the object arrives through the LPARAM. Skipped windows return TRUE as
// well, since FALSE would end the enumeration.
BOOL RunningTasks::add_window(HWND window, LPARAM self) {
    auto& tasks = reinterpret_cast<RunningTasks*>(self)->tasks_;
    DWORD process_id = 0;
    if (GetWindowThreadProcessId(window, &process_id) == 0 || !IsWindowVisible(window))
        return TRUE;
    char16_t title[TITLE_CHARS + 1] = {};
    if (GetWindowTextW(window, title, TITLE_CHARS + 1) <= 0 || !title[0])
        return TRUE;
    char16_t class_name[CLASS_CHARS + 1] = {};
    GetClassNameW(window, class_name, CLASS_CHARS + 1);
    const std::u16string found_class(class_name);
    if (excluded(found_class))
        return TRUE;
    tasks.push_back({window, process_id, found_class != DESKTOP_CLASS});
    return TRUE;
}

void RunningTasks::refresh() {
    tasks_.clear();
    EnumWindows(&RunningTasks::add_window, reinterpret_cast<LPARAM>(this));
    // The first desktop window is the desktop itself.
    const auto desktop = std::find_if(tasks_.begin(), tasks_.end(), [](const Task& task) { return !task.closable; });
    // Only the first match goes: classes A, DesktopExplorerWindow, B, DesktopExplorerWindow leave
    // three tasks, and close(2) returns false for the last.
    if (desktop != tasks_.end())
        tasks_.erase(desktop);
}

HWND RunningTasks::window(int index) const {
    return index >= 0 && index < size() ? tasks_[static_cast<std::size_t>(index)].window : 0;
}

bool RunningTasks::close(int index) {
    if (index < 0 || index >= size() || !tasks_[static_cast<std::size_t>(index)].closable)
        return false;
    const Task& task = tasks_[static_cast<std::size_t>(index)];
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, task.process_id);
    if (process == INVALID_HANDLE_VALUE || process == 0)
        return false;
    // Posting doesn't wait, so a result of true doesn't mean the window has closed. The process
    // handle serves only as a check that the process can be opened.
    PostMessageW(task.window, WM_CLOSE, 0, 0);
    CloseHandle(process);
    return true;
}
