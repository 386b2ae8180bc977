/*
 * Reads, writes, deletes and lists registry values for the "reg" verb. run_registry picks the
 * action; open_key turns the path into a root and a sub key and opens it in a Key, which closes
 * the handle at the end of the action. Reads go through read_whole and come out as text by
 * data_text, while writes are built by parse_data. Only "reg set" may create a key. Helpers that
 * return an exit code have already printed their message, so callers just pass the code on.
 */
#include "tools/devicectl/registry_verb.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/little_endian.h"
#include "platform/registry.h"
#include "platform/utf8.h"

namespace {

struct Root {
    const char* name;
    const char* short_name;
    HKEY key;
};

// The names are in capitals because split_key compares them with text passed through upper().
const Root ROOTS[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", HKEY_USERS},
};

// How often a read starts again because the value changed size while it was read.
constexpr int MAX_READS = 100;
// The length of the name buffer in reg_list in characters, the ending zero included, so a name may
// have 255.
constexpr DWORD MAX_NAME = 256;

// Changes ASCII letters only: 'a' is 97 and becomes 65, 'A'. Other bytes, those of UTF-8 sequences
// among them, stay as they are.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

// "ROOT\sub\key" (root names in any case, or their short forms) into the root and sub key.
bool split_key(const std::string& path, HKEY& root, std::u16string& sub_key) {
    // Either slash ends the root name, so "hkcu/Software/Orvane" gives HKEY_CURRENT_USER and
    // "Software\Orvane". Without a separator the substr takes the whole text.
    const std::size_t separator = path.find_first_of("\\/");
    const std::string root_text = upper(path.substr(0, separator));
    for (const Root& candidate : ROOTS) {
        if (root_text == candidate.name || root_text == candidate.short_name) {
            root = candidate.key;
            // "HKCU" and "HKCU\" both give an empty sub key, which stands for the root itself;
            // reg_delete tests for this.
            sub_key = separator == std::string::npos ? std::u16string() : from_utf8(path.substr(separator + 1));
            for (char16_t& c : sub_key)
                if (c == u'/')
                    c = u'\\';
            return true;
        }
    }
    return false;
}

// An open key, closed when it goes.
class Key {
public:
    ~Key() {
        // The predefined roots are not handles to close. The range test relies on all four lying
        // between HKEY_CLASSES_ROOT and HKEY_USERS. Pass a Key by reference, as a copy would close
        // the same handle again.
        if (key_ && (key_ < HKEY_CLASSES_ROOT || key_ > HKEY_USERS))
            RegCloseKey(key_);
    }
    // Meant to be called once for each Key: a second open would overwrite the first handle without
    // closing it. With create set, a key that already exists is simply opened.
    LONG open(HKEY root, const std::u16string& sub_key, bool create) {
        if (create)
            return RegCreateKeyExW(root, sub_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                   &key_, nullptr);
        return RegOpenKeyExW(root, sub_key.c_str(), 0, KEY_ALL_ACCESS, &key_);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = 0;
};

int open_key(const std::string& path, bool create, Key& key) {
    HKEY root = 0;
    std::u16string sub_key;
    if (!split_key(path, root, sub_key))
        return fail(EXIT_USAGE, "bad key path '" + path +
                                    "': it must begin with HKEY_CLASSES_ROOT, "
                                    "HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS");
    // Tested before the registry is called, so that a device without a registry file gets its own
    // message. Creating skips the test, since the first "reg set" has to work there.
    if (!create && !std::filesystem::exists(registry_file()))
        return fail(EXIT_FAILED, "no key '" + path + "': the device has no registry yet");
    const LONG error = key.open(root, sub_key, create);
    if (error == ERROR_FILE_NOT_FOUND)
        return fail(EXIT_FAILED, "no key '" + path + "'");
    if (error != ERROR_SUCCESS)
        return registry_failed("cannot open '" + path + "'", error);
    return EXIT_OK;
}

const char* type_name(DWORD type) {
    switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    // Types without a case of their own are also labelled REG_NONE; data_text shows their bytes in
    // hex.
    default: return "REG_NONE";
    }
}

std::u16string utf16_of(const std::vector<BYTE>& data) {
    // The length is halved rounding down, so an odd last byte is dropped: 5 bytes give 2
    // characters.
    std::u16string text(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(read_le16(data.data() + 2 * i));
    return text;
}

const char HEX[] = "0123456789abcdef";

// Each byte gives two digits, leading zero included, so 0x0F is "0f" and parse_hex can read the
// result back.
std::string hex_of(const std::vector<BYTE>& data) {
    std::string text;
    for (const BYTE byte : data) {
        text += HEX[byte >> 4];
        text += HEX[byte & 0xF];
    }
    return text;
}

// The data as text: strings up to their zero, numbers in decimal, bytes in hex, the strings of a
// REG_MULTI_SZ separated by ';'.
std::u16string data_text(DWORD type, const std::vector<BYTE>& data) {
    // A REG_DWORD of another size is no number and falls through to the hex form at the end.
    if (type == REG_DWORD && data.size() == 4)
        return from_utf8(std::to_string(read_le32(data.data())));
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        const std::u16string text = utf16_of(data);
        // Without a zero in the data find gives npos, and substr then keeps the whole text.
        return text.substr(0, text.find(u'\0'));
    }
    if (type == REG_MULTI_SZ) {
        std::u16string text = utf16_of(data);
        // The closing zeros go first, so that only those between strings become separators: "a",
        // 0, "b", 0, 0 is shown as "a;b".
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        for (char16_t& c : text)
            if (c == u'\0')
                c = u';';
        return text;
    }
    return from_utf8(hex_of(data));
}

// A name or data inside a line of "reg list": control characters (TAB and line ends among them,
// ESC, the C1 range) and the backslash become escapes, so that every entry stays on its line and
// nothing reaches the terminal as a command.
std::string escaped(const std::u16string& text) {
    std::u16string out;
    for (const char16_t c : text) {
        // The backslash is doubled so that a name holding a real backslash and a "t" is not
        // mistaken for one holding a TAB.
        if (c == u'\\') {
            out += u"\\\\";
        } else if (c == u'\t') {
            out += u"\\t";
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\r') {
            out += u"\\r";
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            // Characters that get here are below 0xA0, so two digits are enough and both indexes
            // stay inside HEX: ESC, 0x1B, becomes "\x1b".
            out += u"\\x";
            out += static_cast<char16_t>(HEX[c >> 4]);
            out += static_cast<char16_t>(HEX[c & 0xF]);
        } else {
            out += c;
        }
    }
    return to_utf8(out);
}

// Decimal, or hexadecimal after "0x": the whole text, nothing else.
bool parse_dword(const std::string& text, DWORD& value) {
    // "0x" alone is too short to count as hex; it is read as decimal, stops at the "x" and is
    // rejected.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    if (begin == end)
        return false;
    // The 32-bit type sets the limit: 4294967295 is accepted, while 4294967296 is reported as out
    // of range. The value of the caller is written only on success.
    std::uint32_t parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed, hex ? 16 : 10);
    if (error != std::errc() || stop != end)
        return false;
    value = parsed;
    return true;
}

bool parse_hex(const std::string& text, std::vector<BYTE>& bytes) {
    // Digits are taken in pairs, so an odd count cannot be split into bytes. Empty text passes and
    // gives no bytes, that is, a value of length zero.
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // Both digits must be used: "1g" parses as 1 but stops after one character, and is
        // rejected.
        if (error != std::errc() || stop != text.data() + i + 2)
            return false;
        bytes.push_back(static_cast<BYTE>(value));
    }
    return true;
}

// Reads a value whole through query(buffer, size): another process may change its size between
// two reads, so a buffer found too small is grown to the size then needed and the read made again.
LONG read_whole(std::vector<BYTE>& data, const std::function<LONG(BYTE*, DWORD*)>& query) {
    // A first guess that spares small values a second call. For a value of 600 bytes the first
    // query returns ERROR_MORE_DATA with the size 600, and the second reads it whole.
    data.resize(256);
    for (int attempt = 0; attempt < MAX_READS; ++attempt) {
        // Goes in as the room in the buffer and comes back as the size of the data, so it is set
        // anew for each attempt.
        DWORD size = static_cast<DWORD>(data.size());
        const LONG error = query(data.data(), &size);
        if (error == ERROR_SUCCESS)
            data.resize(size);
        if (error != ERROR_MORE_DATA)
            return error;
        // At least one byte is kept, because a registry read given a null buffer only reports the
        // size and returns success.
        data.resize(std::max<DWORD>(size, 1));
    }
    // The value kept changing through all the attempts; the callers report this as a failed read.
    return ERROR_MORE_DATA;
}

int reg_get(const Arguments& arguments) {
    if (arguments.size() != 2)
        return fail(EXIT_USAGE, "usage: devicectl reg get KEY VALUE");
    Key key;
    if (const int code = open_key(arguments[0], false, key); code != EXIT_OK)
        return code;
    const std::u16string name = from_utf8(arguments[1]);
    DWORD type = 0;
    std::vector<BYTE> data;
    // The query also fills in type, on each attempt, so the type printed belongs to the same read
    // as the data.
    const LONG error = read_whole(data, [&](BYTE* buffer, DWORD* size) {
        return RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, buffer, size);
    });
    if (error == ERROR_FILE_NOT_FOUND)
        return fail(EXIT_FAILED, "no value '" + arguments[1] + "' under '" + arguments[0] + "'");
    if (error != ERROR_SUCCESS)
        return registry_failed("cannot read '" + arguments[1] + "'", error);
    std::cout << to_utf8(data_text(type, data)) << "\n";
    return EXIT_OK;
}

// The type and data of "reg set"; a usage error, its message printed, when they are not well formed.
int parse_data(const std::string& type, const std::string& text, DWORD& registry_type, std::vector<BYTE>& data) {
    if (type == "dword") {
        DWORD value = 0;
        if (!parse_dword(text, value))
            return fail(EXIT_USAGE, "'" + text + "' is not a 32-bit unsigned number (decimal, or hex after 0x)");
        registry_type = REG_DWORD;
        data.resize(4);
        // Stored in little-endian order whatever the host's own, matching read_le32 in data_text.
        write_le32(data.data(), value);
        return EXIT_OK;
    }
    if (type == "sz") {
        registry_type = REG_SZ;
        // The ending zero is part of the stored data: "ab" takes 6 bytes, and empty text takes 2.
        const std::u16string wide = from_utf8(text) + u'\0';
        data.resize(wide.size() * 2);
        for (std::size_t i = 0; i < wide.size(); ++i)
            write_le16(data.data() + 2 * i, wide[i]);
        return EXIT_OK;
    }
    if (type == "binary") {
        registry_type = REG_BINARY;
        return parse_hex(text, data) ? EXIT_OK : fail(EXIT_USAGE, "'" + text + "' is not a run of hex byte pairs");
    }
    return fail(EXIT_USAGE, "unknown type '" + type + "': use dword, sz or binary");
}

int reg_set(const Arguments& arguments) {
    if (arguments.size() != 4)
        return fail(EXIT_USAGE, "usage: devicectl reg set KEY VALUE dword|sz|binary DATA");
    std::vector<BYTE> data;
    DWORD type = 0;
    // The data is checked before the key is opened, so a malformed number or type does not leave a
    // new, empty key behind.
    if (const int code = parse_data(arguments[2], arguments[3], type, data); code != EXIT_OK)
        return code;
    Key key;
    if (const int code = open_key(arguments[0], true, key); code != EXIT_OK)
        return code;
    const std::u16string name = from_utf8(arguments[1]);
    const LONG error = RegSetValueExW(key.get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (error != ERROR_SUCCESS)
        return registry_failed("cannot write '" + arguments[1] + "'", error);
    return EXIT_OK;
}

int reg_delete(const Arguments& arguments) {
    if (arguments.size() != 1 && arguments.size() != 2)
        return fail(EXIT_USAGE, "usage: devicectl reg delete KEY [VALUE]");
    Key key;
    if (arguments.size() == 2) {
        // Opened without creating, so that deleting from a missing key reports it and does not
        // make it.
        if (const int code = open_key(arguments[0], false, key); code != EXIT_OK)
            return code;
        const LONG error = RegDeleteValueW(key.get(), from_utf8(arguments[1]).c_str());
        if (error == ERROR_FILE_NOT_FOUND)
            return fail(EXIT_FAILED, "no value '" + arguments[1] + "' under '" + arguments[0] + "'");
        return error == ERROR_SUCCESS ? EXIT_OK : registry_failed("cannot delete '" + arguments[1] + "'", error);
    }
    // A whole key is deleted by its root and sub key rather than through an open handle, so the
    // path is split here and no Key is opened.
    HKEY root = 0;
    std::u16string sub_key;
    if (!split_key(arguments[0], root, sub_key))
        return open_key(arguments[0], false, key);  // says what is wrong with the path
    // Catches "HKCU" and "HKCU\" alike, before the registry is called.
    if (sub_key.empty())
        return fail(EXIT_USAGE, "a root key cannot be deleted");
    // Without a registry file open_key cannot succeed here; it is called for its message and exit
    // code.
    if (!std::filesystem::exists(registry_file()))
        return open_key(arguments[0], false, key);
    const LONG error = RegDeleteKeyW(root, sub_key.c_str());
    if (error == ERROR_FILE_NOT_FOUND)
        return fail(EXIT_FAILED, "no key '" + arguments[0] + "'");
    return error == ERROR_SUCCESS ? EXIT_OK : registry_failed("cannot delete '" + arguments[0] + "'", error);
}

// Sub keys first, each as "name\", then values as "name<TAB>type<TAB>data" ("@" the default),
// names and data escaped. A listing that cannot be finished fails as a whole.
int reg_list(const Arguments& arguments) {
    if (arguments.size() != 1)
        return fail(EXIT_USAGE, "usage: devicectl reg list KEY");
    Key key;
    if (const int code = open_key(arguments[0], false, key); code != EXIT_OK)
        return code;
    // Collected in full and printed only at the end, so that a failure halfway prints no partial
    // list.
    std::string listing;
    char16_t name[MAX_NAME];
    LONG error = ERROR_SUCCESS;
    for (DWORD index = 0;; ++index) {
        // Goes in as the size of the buffer and comes back as the length of the name without its
        // zero, so it is reset on each turn.
        DWORD length = MAX_NAME;
        error = RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (error != ERROR_SUCCESS)
            break;
        listing += escaped(std::u16string(name, length)) + "\\\n";
    }
    // Runs only if the sub keys ended normally. A read error is put into error, which ends the
    // loop and makes the test after it fail; the normal end breaks out with error still
    // ERROR_NO_MORE_ITEMS.
    for (DWORD index = 0; error == ERROR_NO_MORE_ITEMS; ++index) {
        DWORD length = 0;
        DWORD type = 0;
        std::vector<BYTE> data;
        const LONG read = read_whole(data, [&](BYTE* buffer, DWORD* size) {
            // Reset inside the query, since each call overwrites it and read_whole may call more
            // than once for one value.
            length = MAX_NAME;
            return RegEnumValueW(key.get(), index, name, &length, nullptr, &type, buffer, size);
        });
        if (read == ERROR_NO_MORE_ITEMS)
            break;
        if (read != ERROR_SUCCESS)
            error = read;
        else
            listing += (length ? escaped(std::u16string(name, length)) : std::string("@")) + "\t" + type_name(type) +
                       "\t" + escaped(data_text(type, data)) + "\n";
    }
    if (error != ERROR_NO_MORE_ITEMS)
        return registry_failed("cannot list '" + arguments[0] + "'", error);
    std::cout << listing;
    return EXIT_OK;
}

int run_registry(const Arguments& arguments) {
    if (arguments.empty())
        return fail(EXIT_USAGE, "usage: devicectl reg get|set|delete|list ...");
    // The actions count their arguments without their own name, so "reg get KEY VALUE" reaches
    // reg_get with two.
    const Arguments rest(arguments.begin() + 1, arguments.end());
    const std::string& action = arguments[0];
    if (action == "get")
        return reg_get(rest);
    if (action == "set")
        return reg_set(rest);
    if (action == "delete")
        return reg_delete(rest);
    if (action == "list")
        return reg_list(rest);
    return fail(EXIT_USAGE, "unknown registry action '" + action + "': use get, set, delete or list");
}

}  // namespace

// The types and escapes described here are those of parse_data and escaped(), so a change there
// has to be made in this text as well.
const Verb REGISTRY_VERB = {
    "reg",
    "  devicectl reg get KEY VALUE\n"
    "  devicectl reg set KEY VALUE dword|sz|binary DATA\n"
    "  devicectl reg delete KEY [VALUE]\n"
    "  devicectl reg list KEY\n"
    "    KEY is a full path such as HKEY_CURRENT_USER\\Software\\Orvane; a dword is decimal, or\n"
    "    hexadecimal after 0x. reg list escapes '\\', TAB, line ends and other control\n"
    "    characters in names and data (\\\\, \\t, \\n, \\r, \\xHH).\n",
    run_registry,
};
