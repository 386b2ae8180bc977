#include "tools/devicectl/registry_verb.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/utf8.h"

namespace {

struct Root {
    const char* name;
    const char* short_name;
    HKEY key;
};

const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", HKEY_USERS},
};

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

// "ROOT\sub\key" (root names in any case, or their short forms) into the root and sub key.
bool split_key(const std::string& path, HKEY& root, std::u16string& sub_key) {
    const std::size_t separator = path.find_first_of("\\/");
    const std::string root_text = upper(path.substr(0, separator));
    for (const Root& candidate : kRoots) {
        if (root_text == candidate.name || root_text == candidate.short_name) {
            root = candidate.key;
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
        if (key_ && (key_ < HKEY_CLASSES_ROOT || key_ > HKEY_USERS))
            RegCloseKey(key_);
    }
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

std::string error_text(LONG error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_PARAMETER: return "invalid name";
    default: return "error " + std::to_string(error);
    }
}

int open_key(const std::string& path, bool create, Key& key) {
    HKEY root = 0;
    std::u16string sub_key;
    if (!split_key(path, root, sub_key))
        return fail(kExitUsage, "bad key path '" + path +
                                    "': it must begin with HKEY_CLASSES_ROOT, "
                                    "HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS");
    const LONG error = key.open(root, sub_key, create);
    if (error == ERROR_FILE_NOT_FOUND)
        return fail(kExitFailed, "no key '" + path + "'");
    if (error != ERROR_SUCCESS)
        return fail(kExitFailed, "cannot open '" + path + "': " + error_text(error));
    return kExitOk;
}

const char* type_name(DWORD type) {
    switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return "REG_NONE";
    }
}

std::u16string utf16_of(const std::vector<BYTE>& data) {
    std::u16string text(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return text;
}

std::string hex_of(const std::vector<BYTE>& data) {
    std::string text;
    char pair[3];
    for (const BYTE byte : data) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// The data as one line of text: strings up to their zero, numbers in decimal, bytes in hex,
// the strings of a REG_MULTI_SZ separated by ';'.
std::string data_text(DWORD type, const std::vector<BYTE>& data) {
    if (type == REG_DWORD && data.size() == 4)
        return std::to_string(static_cast<std::uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) |
                              (static_cast<std::uint32_t>(data[3]) << 24));
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        const std::u16string text = utf16_of(data);
        return to_utf8(text.substr(0, text.find(u'\0')));
    }
    if (type == REG_MULTI_SZ) {
        std::u16string text = utf16_of(data);
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        for (char16_t& c : text)
            if (c == u'\0')
                c = u';';
        return to_utf8(text);
    }
    return hex_of(data);
}

bool parse_dword(const std::string& text, DWORD& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    try {
        std::size_t used = 0;
        const unsigned long long parsed = std::stoull(text, &used, 0);
        if (used != text.size() || parsed > 0xFFFFFFFFull)
            return false;
        value = static_cast<DWORD>(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool parse_hex(const std::string& text, std::vector<BYTE>& bytes) {
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1 || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        bytes.push_back(static_cast<BYTE>(value));
    }
    return true;
}

int reg_get(const Arguments& arguments) {
    if (arguments.size() != 2)
        return fail(kExitUsage, "usage: devicectl reg get KEY VALUE");
    Key key;
    if (const int code = open_key(arguments[0], false, key); code != kExitOk)
        return code;
    const std::u16string name = from_utf8(arguments[1]);
    DWORD type = 0;
    DWORD size = 0;
    LONG error = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (error == ERROR_SUCCESS)
        error = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size);
    if (error == ERROR_FILE_NOT_FOUND)
        return fail(kExitFailed, "no value '" + arguments[1] + "' under '" + arguments[0] + "'");
    if (error != ERROR_SUCCESS)
        return fail(kExitFailed, "cannot read '" + arguments[1] + "': " + error_text(error));
    data.resize(size);
    std::cout << data_text(type, data) << "\n";
    return kExitOk;
}

int reg_set(const Arguments& arguments) {
    if (arguments.size() != 4)
        return fail(kExitUsage, "usage: devicectl reg set KEY VALUE dword|sz|binary DATA");
    const std::string& type = arguments[2];
    const std::string& text = arguments[3];
    std::vector<BYTE> data;
    DWORD registry_type = 0;
    if (type == "dword") {
        DWORD value = 0;
        if (!parse_dword(text, value))
            return fail(kExitUsage, "'" + text + "' is not a 32-bit unsigned number");
        registry_type = REG_DWORD;
        data = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                static_cast<BYTE>(value >> 24)};
    } else if (type == "sz") {
        registry_type = REG_SZ;
        for (const char16_t c : from_utf8(text) + u'\0') {
            data.push_back(static_cast<BYTE>(c & 0xFF));
            data.push_back(static_cast<BYTE>(c >> 8));
        }
    } else if (type == "binary") {
        registry_type = REG_BINARY;
        if (!parse_hex(text, data))
            return fail(kExitUsage, "'" + text + "' is not a run of hex byte pairs");
    } else {
        return fail(kExitUsage, "unknown type '" + type + "': use dword, sz or binary");
    }
    Key key;
    if (const int code = open_key(arguments[0], true, key); code != kExitOk)
        return code;
    const std::u16string name = from_utf8(arguments[1]);
    const LONG error =
        RegSetValueExW(key.get(), name.c_str(), 0, registry_type, data.data(), static_cast<DWORD>(data.size()));
    if (error != ERROR_SUCCESS)
        return fail(kExitFailed, "cannot write '" + arguments[1] + "': " + error_text(error));
    return kExitOk;
}

int reg_delete(const Arguments& arguments) {
    if (arguments.size() != 1 && arguments.size() != 2)
        return fail(kExitUsage, "usage: devicectl reg delete KEY [VALUE]");
    if (arguments.size() == 2) {
        Key key;
        if (const int code = open_key(arguments[0], false, key); code != kExitOk)
            return code;
        const LONG error = RegDeleteValueW(key.get(), from_utf8(arguments[1]).c_str());
        if (error == ERROR_FILE_NOT_FOUND)
            return fail(kExitFailed, "no value '" + arguments[1] + "' under '" + arguments[0] + "'");
        return error == ERROR_SUCCESS ? kExitOk : fail(kExitFailed, "cannot delete: " + error_text(error));
    }
    HKEY root = 0;
    std::u16string sub_key;
    if (!split_key(arguments[0], root, sub_key)) {
        Key unused;
        return open_key(arguments[0], false, unused);
    }
    if (sub_key.empty())
        return fail(kExitUsage, "a root key cannot be deleted");
    const LONG error = RegDeleteKeyW(root, sub_key.c_str());
    if (error == ERROR_FILE_NOT_FOUND)
        return fail(kExitFailed, "no key '" + arguments[0] + "'");
    return error == ERROR_SUCCESS ? kExitOk : fail(kExitFailed, "cannot delete: " + error_text(error));
}

// Sub keys first, each as "name\", then values as "name<TAB>type<TAB>data" ("@" the default).
int reg_list(const Arguments& arguments) {
    if (arguments.size() != 1)
        return fail(kExitUsage, "usage: devicectl reg list KEY");
    Key key;
    if (const int code = open_key(arguments[0], false, key); code != kExitOk)
        return code;
    char16_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::cout << to_utf8(std::u16string(name, length)) << "\\\n";
    }
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(key.get(), index, name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        length = 256;
        if (RegEnumValueW(key.get(), index, name, &length, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        data.resize(size);
        const std::string value_name = length ? to_utf8(std::u16string(name, length)) : std::string("@");
        std::cout << value_name << "\t" << type_name(type) << "\t" << data_text(type, data) << "\n";
    }
    return kExitOk;
}

int run_registry(const Arguments& arguments) {
    if (arguments.empty())
        return fail(kExitUsage, "usage: devicectl reg get|set|delete|list ...");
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
    return fail(kExitUsage, "unknown registry action '" + action + "': use get, set, delete or list");
}

}  // namespace

const Verb kRegistryVerb = {
    "reg",
    "  devicectl reg get KEY VALUE\n"
    "  devicectl reg set KEY VALUE dword|sz|binary DATA\n"
    "  devicectl reg delete KEY [VALUE]\n"
    "  devicectl reg list KEY\n"
    "    KEY is a full path such as HKEY_CURRENT_USER\\Software\\Orvane\n",
    run_registry,
};
