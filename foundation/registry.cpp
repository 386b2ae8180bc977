/*
 * Reads and writes single registry values addressed by a full text path. Each access builds an
 * OpenKey, which splits the path into root and sub key, opens it and closes it on every way out of
 * the function. Reads first probe for type and size, then fetch the data, and assign the caller's
 * output only once the value is known. registry_get_bool() sits on top of the number read.
 */
#include "foundation/registry.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace {

struct Root {
    const char16_t* name;
    HKEY key;
};

const Root ROOTS[] = {
    {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {u"HKEY_USERS", HKEY_USERS},
    {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
};

// The key of one call, closed again when the call ends.
class OpenKey {
public:
    // An unknown root or a refused open leaves key_ at 0, which callers test through get(). As the
    // key is opened by creating it, reading from a missing key can leave a new, empty one behind.
    OpenKey(const std::u16string& path, REGSAM access) {
        std::u16string sub_key;
        HKEY root = 0;
        if (!split_registry_path(path, sub_key, root))
            return;
        DWORD disposition = 0;
        if (RegCreateKeyExW(root, sub_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key_,
                            &disposition) != ERROR_SUCCESS)
            key_ = 0;
    }
    ~OpenKey() {
        if (key_)
            RegCloseKey(key_);
    }
    // A copy would close the same key twice.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY get() const { return key_; }

private:
    HKEY key_ = 0;
};

// Asks with a one-byte buffer: the value's type and needed size.
LONG probe(HKEY key, const std::u16string& name, DWORD& type, DWORD& size) {
    BYTE one = 0;
    type = 0;
    size = 1;
    return RegQueryValueExW(key, name.c_str(), nullptr, &type, &one, &size);
}

}  // namespace

bool split_registry_path(const std::u16string& path, std::u16string& sub_key, HKEY& root) {
    for (const Root& candidate : ROOTS) {
        const std::u16string_view name = candidate.name;
        if (std::u16string_view(path).substr(0, name.size()) == name) {
            root = candidate.key;
            // Skips the one character after the root name without looking at it.
            // "HKEY_CURRENT_USER\Software" has a root of 17 characters, so the sub key starts at
            // 18; a bare root gives an empty sub key.
            sub_key = path.size() > name.size() ? path.substr(name.size() + 1) : std::u16string();
            return true;
        }
    }
    root = 0;
    sub_key.clear();
    return false;
}

bool registry_get_string(const std::u16string& path, const std::u16string& name, std::u16string& out) {
    OpenKey key(path, KEY_READ);
    if (!key.get())
        return false;
    DWORD type = 0;
    DWORD size = 0;
    const LONG answer = probe(key.get(), name, type, size);
    // Success means that the data fitted into the probe's single byte, too little for even one
    // UTF-16 character, so the text is empty. Longer values answer ERROR_MORE_DATA and go on
    // below.
    if (answer == ERROR_SUCCESS) {
        out.clear();
        return true;
    }
    if (answer != ERROR_MORE_DATA || type != REG_SZ)
        return false;
    // Room for the reported bytes and a terminator; the text ends at the number of characters
    // read, so an odd or unterminated value stays inside the buffer.
    std::vector<char16_t> buffer(size + 1, u'\0');
    DWORD bytes = size;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return false;
    // bytes now holds the size actually read. "abc" stored without a terminator is 6 bytes, so the
    // zero goes to index 3.
    buffer[std::min<std::size_t>(bytes / 2, buffer.size() - 1)] = u'\0';
    out = std::u16string(buffer.data());
    return true;
}

bool registry_set_string(const std::u16string& path, const std::u16string& name, const std::u16string& text) {
    OpenKey key(path, KEY_ALL_ACCESS);
    if (!key.get())
        return false;
    // The size is in bytes and includes the terminator: "abc" takes 8.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * 2);
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool registry_get_dword(const std::u16string& path, const std::u16string& name, DWORD& out) {
    OpenKey key(path, KEY_READ);
    if (!key.get())
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // Four bytes can't fit into the probe's one, so ERROR_MORE_DATA is the expected answer here
    // and plain success means some other value.
    if (probe(key.get(), name, type, size) != ERROR_MORE_DATA || type != REG_DWORD)
        return false;
    DWORD value = 0;
    size = sizeof value;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return false;
    out = value;
    return true;
}

bool registry_set_dword(const std::u16string& path, const std::u16string& name, DWORD value) {
    OpenKey key(path, KEY_ALL_ACCESS);
    if (!key.get())
        return false;
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

// The result says whether the value could be read, not what it is; out may be null to ask just
// that.
bool registry_get_bool(const std::u16string& path, const std::u16string& name, bool* out) {
    DWORD value = 0;
    if (!registry_get_dword(path, name, value))
        return false;
    if (out)
        *out = value != 0;
    return true;
}
