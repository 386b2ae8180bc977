/*
 * Puts the test program into a temporary device, starts it through the platform's own
 * CreateProcessW and collects its exit code. install_child has to run before start_child, which
 * finds the program by its device path; run_child adds a bounded wait to start_child.
 */
#include "tests/platform/child_process.h"

#include <filesystem>

#include "platform/utf8.h"

void install_child(const TempDevice& device) {
    const auto options = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(ORV_PLATFORM_CHILD, device.host_path(CHILD_PATH), options);
    std::filesystem::copy_file(ORV_PLATFORM_MODULE, device.host_path(u"\\Windows\\sample.dll"), options);
}

HANDLE start_child(const std::string& command_line) {
    // CreateProcessW takes a writable command line, so the converted text gets a buffer of its
    // own.
    std::u16string line = from_utf8(command_line);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(CHILD_PATH, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process))
        return 0;
    CloseHandle(process.hThread);
    return process.hProcess;
}

int run_child(const std::string& command_line, DWORD timeout_ms) {
    const HANDLE process = start_child(command_line);
    if (!process)
        return -1;
    DWORD code = 0;
    const bool ended = WaitForSingleObject(process, timeout_ms) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    // A child still running at the timeout is ended, so it cannot go on holding the device's files
    // or mutexes.
    if (!ended)
        TerminateProcess(process, 1);
    CloseHandle(process);
    return ended ? static_cast<int>(code) : -1;
}

bool wait_for_file(const TempDevice& device, const std::u16string& path, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (!std::filesystem::exists(device.host_path(path))) {
        if (GetTickCount() - start > timeout_ms)
            return false;
        Sleep(5);
    }
    return true;
}
