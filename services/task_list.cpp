#include "services/task_list.h"

#include <algorithm>
#include <set>

#include "foundation/conversions.h"
#include "foundation/log.h"
#include "platform/icons/icons.h"
#include "platform/kernel.h"
#include "platform/window/window.h"

namespace {

// Characters kept without the terminating null, for which the buffers add one. A title of 300
// characters is cut to its first 256.
constexpr int TITLE_CHARS = 256;
constexpr int CLASS_CHARS = 255;
constexpr char16_t DESKTOP_CLASS[] = u"DesktopExplorerWindow";
constexpr char16_t OUTRES_MODULE[] = u"\\windows\\outres.dll";

struct ResourceIcon {
    WORD id;
    const char16_t* class_name;
};
// The constructor puts these in class_icons_ first, so windows of these classes show the module's
// icon even when their program file has one of its own.
constexpr ResourceIcon OUTRES_ICONS[] = {
    {0x2712, u"Calendar"},
    {0x2711, u"Tasks Application"},
    {0x2710, u"MSContactsUI"},
};

// Never listed. The shell's own window class is "FacetorClass_" and its name: both forms are
// left out, so that the shell never lists or closes itself.
const std::set<std::u16string>& excluded_classes() {
    static const std::set<std::u16string> classes = {
        u"Brisavel", u"FacetorClass_Brisavel", u"Explore", u"MS_SIPBUTTON", u"Dialog", u"MSClog", u"BOOKWIN"};
    return classes;
}

// refresh() takes out just the first desktop window. Another window of that class would stay
// listed, and this set keeps close() and kill() away from it.
const std::set<std::u16string>& unclosable_classes() {
    static const std::set<std::u16string> classes = {DESKTOP_CLASS};
    return classes;
}

// Loaded once and kept for the life of the process.
HMODULE outres_module() {
    static const HMODULE module = LoadLibraryW(OUTRES_MODULE);
    return module;
}

// An opened process handle: both 0 and the invalid handle value mean none.
bool opened(HANDLE process) { return process != 0 && process != INVALID_HANDLE_VALUE; }

std::u16string module_path_of(DWORD process_id) {
    const HANDLE process = OpenProcess(0, FALSE, process_id);
    if (!opened(process))
        return {};
    char16_t path[MAX_PATH] = {};
    // The process handle stands in the place of a module handle, so it is closed only after this
    // call. The zeroed buffer makes a failed read come out as an empty path.
    GetModuleFileNameW(static_cast<HMODULE>(process), path, MAX_PATH);
    CloseHandle(process);
    return path;
}

}  // namespace

TaskList::TaskList() {
    excluded_classes();
    unclosable_classes();
    const HMODULE module = outres_module();
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    for (const ResourceIcon& resource : OUTRES_ICONS)
        if (const HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(resource.id), IMAGE_ICON, cx, cy, 0))
            class_icons_.emplace(resource.class_name, static_cast<HICON>(icon));
}

TaskList::~TaskList() {
    // Frees the icons through the map alone. The records hold copies of the same handles, so
    // destroying those too would free an icon twice.
    for (const auto& [class_name, icon] : class_icons_)
        DestroyIcon(icon);
}

int TaskList::enumerate(HWND window, std::intptr_t list) {
    reinterpret_cast<TaskList*>(list)->add_window(window);
    return TRUE;
}

void TaskList::add_window(HWND window) {
    DWORD process_id = 0;
    if (GetWindowThreadProcessId(window, &process_id) == 0 || !IsWindowVisible(window))
        return;
    char16_t title[TITLE_CHARS + 1] = {};
    if (GetWindowTextW(window, title, TITLE_CHARS + 1) <= 0 || title[0] == 0)
        return;
    char16_t class_name[CLASS_CHARS + 1] = {};
    GetClassNameW(window, class_name, CLASS_CHARS + 1);
    if (excluded_classes().count(class_name))
        return;
    TaskRecord record;
    record.window = window;
    record.process_id = process_id;
    record.title = title;
    record.class_name = class_name;
    record.closable = unclosable_classes().count(class_name) ? 0 : 1;
    records_.push_back(std::move(record));
}

void TaskList::refresh() {
    records_.clear();
    EnumWindows(&TaskList::enumerate, reinterpret_cast<std::intptr_t>(this));
    // The first desktop window is the desktop itself.
    const auto desktop = std::find_if(records_.begin(), records_.end(),
                                      [](const TaskRecord& record) { return record.class_name == DESKTOP_CLASS; });
    if (desktop != records_.end())
        records_.erase(desktop);
    log() << "load_icons\n";
    load_icons();
}

void TaskList::load_icons() {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        TaskRecord& record = records_[i];
        log() << "icon = " << static_cast<int>(i) << "\n";
        record.module_path = module_path_of(record.process_id);
        SHFILEINFO info{};
        // A program that is not on the device (a plain X program) has no file to take an icon from.
        if (!record.module_path.empty())
            SHGetFileInfo(record.module_path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SYSICONINDEX);
        log() << "path=" << record.module_path << " " << record.class_name << " " << record.title << "   icon = '"
              << static_cast<int>(info.hIcon) << "'  icon_index='" << info.iIcon << "\n";
        // The first icon found for a class is kept; any later one is not needed.
        const auto known = class_icons_.find(record.class_name);
        // SHGetFileInfo gives the caller an icon of its own to destroy. When two windows share a
        // class, the second one's icon is destroyed here and its record points to the first one's.
        if (known != class_icons_.end()) {
            if (info.hIcon)
                DestroyIcon(info.hIcon);
            record.icon = known->second;
        } else if (info.hIcon) {
            class_icons_.emplace(record.class_name, info.hIcon);
            record.icon = info.hIcon;
        }
    }
    log() << "end\n";
}

void TaskList::sort_by_title() {
    // Titles that differ only in case, such as "Notes" and "notes", compare equal and keep the
    // order they had before the sort.
    std::stable_sort(records_.begin(), records_.end(),
                     [](const TaskRecord& a, const TaskRecord& b) { return to_lower(a.title) < to_lower(b.title); });
}

bool TaskList::activate(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= records_.size())
        return false;
    SetForegroundWindow(records_[static_cast<std::size_t>(index)].window);
    SetActiveWindow(records_[static_cast<std::size_t>(index)].window);
    return true;
}

HANDLE TaskList::open_closable(int index, const TaskRecord*& record) const {
    record = nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= records_.size() ||
        !records_[static_cast<std::size_t>(index)].closable)
        return 0;
    const TaskRecord& candidate = records_[static_cast<std::size_t>(index)];
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, candidate.process_id);
    if (!opened(process))
        return 0;
    // Points into records_, so it holds until the next refresh or sort. The caller must close the
    // returned handle.
    record = &candidate;
    return process;
}

bool TaskList::close(int index) {
    const TaskRecord* record = nullptr;
    const HANDLE process = open_closable(index, record);
    if (!process)
        return false;
    // The opened handle only proves that the process can be reached; the request itself goes to
    // the window's queue.
    PostMessageW(record->window, WM_CLOSE, 0, 0);
    CloseHandle(process);
    return true;
}

bool TaskList::kill(int index) {
    const TaskRecord* record = nullptr;
    const HANDLE process = open_closable(index, record);
    if (!process)
        return false;
    const bool ended = TerminateProcess(process, 0) != FALSE;
    CloseHandle(process);
    return ended;
}
