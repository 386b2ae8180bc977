/*
 * Starts what lies in the device's StartUp folder, one entry after another in the order of the
 * file names, without waiting for a program to end. run gathers and sorts the entries and hands
 * each to start_entry. A .lnk file is read, turned into text and split into a program and a
 * command line, while another regular file is started itself. An entry that fails is reported and
 * the rest still get their turn; the exit code tells whether all went well.
 */
#include "tools/devicectl/boot_verb.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/utf8.h"

namespace {

constexpr const char16_t* STARTUP_FOLDER = u"\\Windows\\StartUp";
// A shortcut is a line of text; anything larger is no shortcut.
constexpr std::uintmax_t MAX_SHORTCUT_BYTES = 4096;

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string trimmed(const std::u16string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // In text that is all blanks begin reaches end here, the second loop does nothing and the
    // result is empty.
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// UTF-16LE after the bytes FF FE, else one character a byte.
std::u16string shortcut_text(const std::string& bytes) {
    std::u16string text;
    // char may be signed, and then 0xFF would compare as -1 and the mark would never be found.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Starts behind the two mark bytes; an odd byte at the end is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
    // The step through unsigned char keeps 0xE9 at 0x00E9; a signed char would widen it to 0xFFE9.
    for (const char c : bytes)
        text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

bool ends_with_lnk(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // The lambda takes unsigned char because tolower is not defined for negative values other than
    // EOF.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".lnk";
}

// The result is false in every case, so that start_entry can report and return in one statement.
bool skipped(const std::string& name, const std::string& why) {
    fail(EXIT_FAILED, "skipping " + name + ": " + why);
    return false;
}

bool start(const std::u16string& program, const std::u16string& command_line) {
    // CreateProcessW may write into the command line it is given, so it gets a copy.
    std::u16string line = command_line;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                        &started)) {
        fail(EXIT_FAILED, "cannot start " + to_utf8(program));
        return false;
    }
    // Closing the handles does not end the program; left open, they would pile up with each one
    // started.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    std::cout << "started " << to_utf8(program) << (line.empty() ? "" : " " + to_utf8(command_line)) << '\n';
    return true;
}

// What a shortcut's text starts: the program's device path and its command line. False when the
// text holds no command or names a registered command instead of a program.
bool shortcut_command(const std::u16string& text, std::u16string& program, std::u16string& command_line) {
    // What stands before the first # is ignored. From 18#"\Windows\my app.exe" -q come the program
    // \Windows\my app.exe and the command line -q; from 18#calc.exe /x come \Windows\calc.exe and
    // /x.
    const std::size_t hash = text.find(u'#');
    if (hash == std::u16string::npos)
        return false;
    const std::u16string command = trimmed(text.substr(hash + 1));
    std::size_t rest = 0;
    // Only a pair of quotes counts as quoting; with a single one the text is split at the first
    // blank.
    if (!command.empty() && command[0] == u'"' && command.find(u'"', 1) != std::u16string::npos) {
        const std::size_t close = command.find(u'"', 1);
        program = command.substr(1, close - 1);
        rest = close + 1;
    } else {
        rest = std::find_if(command.begin(), command.end(), is_blank) - command.begin();
        program = command.substr(0, rest);
    }
    // rest is at most the length of command, where substr gives an empty string, so a program
    // without arguments is no special case.
    command_line = trimmed(command.substr(rest));
    if (program.empty() || program[0] == u':')
        return false;
    // A path that does not start at the root is taken from \Windows.
    if (program[0] != u'\\')
        program = u"\\Windows\\" + program;
    return true;
}

// Starts one entry of the folder; false when it should have started something and did not.
bool start_entry(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    const std::u16string device_path = std::u16string(STARTUP_FOLDER) + u"\\" + from_utf8(name);
    std::error_code error;
    // A subfolder, for instance, has nothing to start, which does not count as a failure.
    if (!entry.is_regular_file(error))
        return true;
    if (!ends_with_lnk(name))
        return start(device_path, u"");
    // Checked before reading, so that a large file is never loaded. The size is also refused when
    // it cannot be found out.
    if (entry.file_size(error) > MAX_SHORTCUT_BYTES || error)
        return skipped(name, "not a shortcut (larger than 4096 bytes)");
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string program;
    std::u16string command_line;
    if (!shortcut_command(shortcut_text(bytes), program, command_line))
        return skipped(name, "the shortcut names no program");
    return start(program, command_line);
}

int run(const Arguments& arguments) {
    if (!arguments.empty())
        return fail(EXIT_USAGE, "usage: devicectl boot");
    const std::filesystem::path folder = device_to_host_path(STARTUP_FOLDER);
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    // The entries are collected first because a directory is listed in no fixed order. If the
    // folder cannot be opened the range is empty, and the verb ends with EXIT_OK.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        entries.push_back(entry);
    // The names are compared by character value, not as a dictionary would: B.exe starts before
    // a.exe.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    bool all = true;
    // start_entry stands to the left of && so that it runs even after an earlier entry has failed;
    // the other way round, the first failure would stop the rest.
    for (const auto& entry : entries)
        all = start_entry(entry) && all;
    return all ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

const Verb BOOT_VERB = {
    "boot", "  boot                                      start every program and shortcut in \\Windows\\StartUp\n",
    run};
