#pragma once
// Starting the test device program (platform_child) in a throw-away device.
#include <string>

#include "platform/kernel.h"
#include "tests/support/temp_device.h"

// The child's device path once installed.
inline constexpr const char16_t* CHILD_PATH = u"\\Windows\\platform_child.exe";

// Copies platform_child (and platform_module as \Windows\sample.dll) into the device.
void install_child(const TempDevice& device);
// Starts the child with a command line; the process handle (closed by the caller), or 0.
HANDLE start_child(const std::string& command_line);
// Runs the child to its end and returns its exit code (-1 when it did not start or end).
int run_child(const std::string& command_line, DWORD timeout_ms = 20000);
// Waits until a device file exists; false after timeout_ms.
bool wait_for_file(const TempDevice& device, const std::u16string& path, DWORD timeout_ms = 10000);
