#pragma once
// Starts the tests' device program (installed into the device under the given name) and waits
// for its end.
#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/kernel.h"

// The exit code of "\<folder>\<name>" run with the command line, or -1 when it could not be
// started or did not end within 20 s. The folder is a device folder with '\\' separators.
inline long run_child(const std::filesystem::path& device_root, const std::string& name, std::u16string command,
                      const std::string& folder = "Windows") {
    std::string host_folder = folder;
    std::replace(host_folder.begin(), host_folder.end(), '\\', '/');
    const std::filesystem::path installed = device_root / host_folder / name;
    std::filesystem::create_directories(installed.parent_path());
    if (!std::filesystem::exists(installed))
        std::filesystem::copy_file(FOUNDATION_CHILD_PATH, installed);
    const std::string device_path = "\\" + folder + "\\" + name;
    const std::u16string program(device_path.begin(), device_path.end());
    STARTUPINFOW startup{};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    DWORD exit_code = 0;
    const bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return ended ? static_cast<long>(exit_code) : -1;
}
