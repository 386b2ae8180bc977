/*
 * Builds the whole record in memory, then appends it through one buffered write. The command line
 * is escaped so that a tab or line break in it cannot start a new field or record; the device path
 * goes in as it is. When the log cannot be opened the record is dropped and the program carries
 * on.
 */
#include "device/common/launch_record.h"

#include <cstdio>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/utf8.h"

namespace {

// Works on UTF-8 bytes: those from 0x80 up pass unchanged, so longer characters stay whole.
// Doubling the backslash keeps a typed "\t" distinct from an escaped tab.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\\')
            out += "\\\\";
        else if (ch == '\t')
            out += "\\t";
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else if (byte < 0x20 || byte == 0x7F) {
            // Four characters and the terminator: byte 0x1B becomes \x1B.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        } else
            out += ch;
    }
    return out;
}

}  // namespace

void record_launch(const std::u16string& device_path, const std::u16string& command_line) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char time[64];
    std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds);
    const std::string line = std::string(time) + '\t' + std::to_string(GetCurrentProcessId()) + '\t' +
                             to_utf8(device_path) + '\t' + escaped(to_utf8(command_line)) + '\n';
    // The result is ignored because the folder usually exists already; a real failure shows when
    // the file is opened.
    CreateDirectoryW(u"\\Temp", nullptr);
    std::FILE* log = std::fopen(device_to_host_path(u"\\Temp\\launches.log").c_str(), "ab");
    if (!log)
        return;
    // One buffer larger than the line: the line reaches the file in one append.
    std::setvbuf(log, nullptr, _IOFBF, line.size() + 1);
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
}
