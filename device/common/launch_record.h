#pragma once
// How the phone's programs record their start: one line appended to \Temp\launches.log,
// "<local time>\t<pid>\t<device path>\t<command line>\n" with the command line escaped (\\, \t,
// \n, \r, \xHH), written at once so that programs starting together never mix their lines.
#include <string>

void record_launch(const std::u16string& device_path, const std::u16string& command_line);
