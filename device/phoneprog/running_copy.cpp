#include "device/phoneprog/running_copy.h"

#include <vector>

#include "platform/case_map.h"
#include "platform/kernel.h"
#include "platform/window/window.h"

namespace {

// How long a start waits for the running copy to take its line.
constexpr UINT HAND_OVER_TIMEOUT_MS = 5000;
// How long a start waits for an earlier start to show its window.
constexpr DWORD START_TIMEOUT_MS = 15000;

// The device path of the program a window's process runs; empty when it cannot be told.
std::u16string program_of(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == 0 || pid == GetCurrentProcessId())
        return {};
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    char16_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(process), path, MAX_PATH);
    CloseHandle(process);
    return length > 0 && length < MAX_PATH ? std::u16string(path, length) : std::u16string();
}

struct Search {
    std::u16string program;  // case-folded device path
    std::vector<HWND> windows;
};

BOOL collect(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    if (GetParent(window) == 0 && fold_case(program_of(window)) == search.program)
        search.windows.push_back(window);
    return TRUE;
}

bool send_command_line(HWND window, const std::u16string& text) {
    COPYDATASTRUCT data{};
    data.cbData = static_cast<DWORD>(text.size() * sizeof(char16_t));
    data.lpData = const_cast<char16_t*>(text.data());
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                               HAND_OVER_TIMEOUT_MS, &ignored) != 0;
}

}  // namespace

RunningCopy::RunningCopy(std::u16string device_path) : device_path_(std::move(device_path)) {}

RunningCopy::~RunningCopy() { release(); }

bool RunningCopy::hand_over(const std::u16string& command_line) {
    const std::u16string name = u"PhoneProgram_" + fold_case(device_path_);
    mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
    // A start that cannot take the mutex in time (an earlier one hangs before its window shows)
    // looks for a running copy all the same.
    const DWORD taken = mutex_ ? WaitForSingleObject(mutex_, START_TIMEOUT_MS) : WAIT_FAILED;
    if (mutex_ && taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
        CloseHandle(mutex_);
        mutex_ = 0;
    }
    // A line too long to travel is cut.
    const std::u16string line = command_line.substr(0, COPYDATA_MAX_BYTES / sizeof(char16_t));
    Search search{fold_case(device_path_), {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    // A copy that does not take the line (hung, or closing) is passed over.
    for (const HWND window : search.windows)
        if (send_command_line(window, line))
            return true;
    return false;
}

void RunningCopy::release() {
    if (!mutex_)
        return;
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    mutex_ = 0;
}

std::u16string handed_command_line(LPARAM copy_data) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(copy_data);
    if (!data || !data->lpData)
        return {};
    return std::u16string(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
}
