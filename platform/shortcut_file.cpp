/*
 * Turns a shortcut into the program it starts and the arguments that program gets. The file is
 * read into UTF-16 text, the command after '#' is split into a leading token and its arguments,
 * and a token that begins with a colon is looked up again until a program remains. The lookup is
 * passed in, so the text steps work without the registry; registry_registered_command is the one
 * that reads it. Failures along the way come out as empty text, which callers must check for.
 */
#include "platform/shortcut_file.h"

#include <cstdio>

#include "platform/device.h"
#include "platform/registry.h"

namespace {

bool is_token_end(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n'; }

// Where the leading token of a command ends: past its closing quote, or at its first blank.
std::size_t token_end(const std::u16string& command) {
    // Agrees with shortcut_token() on where the token stops. With an unclosed quote both take the
    // whole command, so no arguments are left over.
    if (!command.empty() && command[0] == u'"') {
        const std::size_t close = command.find(u'"', 1);
        return close == std::u16string::npos ? command.size() : close + 1;
    }
    std::size_t end = 0;
    while (end < command.size() && !is_token_end(command[end]))
        ++end;
    return end;
}

// What follows the leading token, without white space around it.
std::u16string token_arguments(const std::u16string& command) {
    std::size_t first = token_end(command);
    std::size_t last = command.size();
    // Both trims stop where the two ends meet, so a command without arguments gives an empty text.
    while (first < last && is_token_end(command[first]))
        ++first;
    while (last > first && is_token_end(command[last - 1]))
        --last;
    return command.substr(first, last - first);
}

}  // namespace

std::u16string joined_arguments(const std::u16string& first, const std::u16string& second) {
    // With one side empty the plain concatenation avoids a stray blank at either end.
    if (first.empty() || second.empty())
        return first + second;
    return first + u" " + second;
}

bool registry_registered_command(const std::u16string& name, std::u16string& command) {
    HKEY key = 0;
    const std::u16string sub_key = std::u16string(RAI_KEY) + name;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char16_t value[MAX_PATH * 2] = {};
    DWORD type = 0;
    // The array holds 520 characters, 1040 bytes; 1038 are offered. The last character stays zero
    // from the initialiser.
    DWORD size = sizeof value - sizeof(char16_t);  // room for a terminator the value may lack
    const bool read =
        RegQueryValueExW(key, u"1", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ;
    RegCloseKey(key);
    if (!read)
        return false;
    // The size counts bytes and may include the terminator, so it is halved and the text is then
    // cut at the first zero character.
    command.assign(value, size / sizeof(char16_t));
    if (const std::size_t end = command.find(u'\0'); end != std::u16string::npos)
        command.resize(end);
    return true;
}

bool shortcut_command_text(const std::u16string& text, std::u16string& command) {
    const std::size_t hash = text.find(u'#');
    if (hash == std::u16string::npos)
        return false;
    command = text.substr(hash + 1);
    return true;
}

std::u16string shortcut_token(const std::u16string& command) {
    if (!command.empty() && command[0] == u'"') {
        const std::size_t close = command.find(u'"', 1);
        // The closing quote's index includes the opening quote, so one less is the length: for
        // "ab" in quotes close is 3 and two characters are taken.
        return close == std::u16string::npos ? command : command.substr(1, close - 1);
    }
    return command.substr(0, token_end(command));
}

// Without '?' find gives npos and substr keeps the whole token; ":mail?new" becomes ":mail".
std::u16string shortcut_name_part(const std::u16string& token) { return token.substr(0, token.find(u'?')); }

std::u16string read_shortcut_file(const std::u16string& device_path) {
    const std::string host = device_to_host_path(device_path);
    if (host.empty())
        return {};
    std::FILE* file = std::fopen(host.c_str(), "rb");
    if (!file)
        return {};
    // One byte more than the limit is requested, so a file of exactly 65536 bytes is accepted
    // while a longer one shows itself by filling the extra byte.
    std::string bytes(SHORTCUT_FILE_LIMIT + 1, '\0');
    const std::size_t count = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (count > static_cast<std::size_t>(SHORTCUT_FILE_LIMIT))
        return {};
    bytes.resize(count);
    std::u16string text;
    if (count >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Starts behind the two mark bytes and joins low byte first: 23 00 gives '#'. An odd last
        // byte is dropped.
        for (std::size_t i = 2; i + 1 < count; i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }
    // The step through unsigned char prevents sign extension: byte E9 becomes U+00E9, not U+FFE9,
    // where char is signed.
    for (const char byte : bytes)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    return text;
}

std::u16string shortcut_text_command(const std::u16string& text, const RegisteredCommandLookup& lookup,
                                     std::u16string& arguments) {
    arguments.clear();
    std::u16string command;
    if (!shortcut_command_text(text, command))
        return {};
    std::u16string token = shortcut_token(command);
    arguments = token_arguments(command);
    // Say the text is "22#:app?x -b" and ":app" is registered as "\Windows\app.exe -a". The token
    // ":app?x" is looked up as ":app", the new token is the program, and arguments grows from "-b"
    // to "-a -b".
    for (int depth = 0; !token.empty() && token[0] == u':'; ++depth) {
        // Eight lookups are allowed; a ninth colon name in a row fails like an unregistered one.
        // The arguments gathered so far are cleared so that none survive without a program.
        if (depth == SHORTCUT_NAME_DEPTH || !lookup(shortcut_name_part(token), command)) {
            arguments.clear();
            return {};
        }
        token = shortcut_token(command);
        // The newly found arguments go in front, because they stand nearer to the program than
        // those of the earlier commands.
        arguments = joined_arguments(token_arguments(command), arguments);
    }
    // An empty token is left alone; with the prefix it would look like a found target.
    if (!token.empty() && token[0] != u'\\')
        token = u"\\Windows\\" + token;
    return token;
}

std::u16string shortcut_text_target(const std::u16string& text, const RegisteredCommandLookup& lookup) {
    std::u16string arguments;
    return shortcut_text_command(text, lookup, arguments);
}

std::u16string shortcut_file_target(const std::u16string& device_path) {
    return shortcut_text_target(read_shortcut_file(device_path), registry_registered_command);
}
