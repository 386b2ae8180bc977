#pragma once
// Starts the tests' device program (installed into the device under the given name) and waits
// for its end.
#include <filesystem>
#include <string>

#include "platform/kernel.h"

// The exit code of "\Windows\<name>" run with the command line, or -1 when it could not be
// started or did not end within 20 s.
inline long run_child(const std::filesystem::path& device_root, const std::string& name, std::u16string command) {
    const std::filesystem::path installed = device_root / "Windows" / name;
    if (!std::filesystem::exists(installed))
        std::filesystem::copy_file(FOUNDATION_CHILD_PATH, installed);
    const std::u16string program = u"\\Windows\\" + std::u16string(name.begin(), name.end());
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
