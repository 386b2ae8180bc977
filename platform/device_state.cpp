/*
 * Reads, writes and deletes single registry values, opening and closing the key around each call.
 * Writers create a missing key, while readers and the deleter only open one. A reader fills its
 * output only after its checks have passed, so a failed read leaves the caller's variable as it
 * was. The device values and the version are built on these calls, with one fixed key under
 * HKEY_LOCAL_MACHINE.
 */
#include "platform/device_state.h"

#include <vector>

#include "platform/registry.h"

namespace {

// An open key that closes itself.
class Key {
public:
    enum Mode { READ, WRITE, CREATE };
    Key(HKEY root, const std::u16string& path, Mode mode) {
        if (mode == CREATE)
            ok_ = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) ==
                  ERROR_SUCCESS;
        else
            ok_ =
                RegOpenKeyExW(root, path.c_str(), 0, mode == WRITE ? KEY_ALL_ACCESS : KEY_READ, &key_) == ERROR_SUCCESS;
    }
    ~Key() {
        // Only a key that was opened is closed; after a failed open there is nothing to release.
        if (ok_)
            RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return ok_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = 0;
    bool ok_ = false;
};

}  // namespace

bool state_get_dword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD& out) {
    const Key open(root, key, Key::READ);
    if (!open)
        return false;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(open.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return false;
    out = value;
    return true;
}

bool state_set_dword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD value) {
    const Key open(root, key, Key::CREATE);
    return open && RegSetValueExW(open.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                  sizeof value) == ERROR_SUCCESS;
}

bool state_get_string(HKEY root, const std::u16string& key, const std::u16string& name, std::u16string& out) {
    const Key open(root, key, Key::READ);
    if (!open)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // This first call passes no buffer and asks only for the type and the size in bytes.
    if (RegQueryValueExW(open.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // One unit more than the data needs, so the text ends in a zero even if the stored data does
    // not: "abc" without its zero is 6 bytes and gets 4 units.
    std::vector<char16_t> text(size / sizeof(char16_t) + 1, u'\0');
    if (RegQueryValueExW(open.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    // Copies up to the first zero, so the stored terminator does not become part of the text.
    out.assign(text.data());
    return true;
}

bool state_set_string(HKEY root, const std::u16string& key, const std::u16string& name, const std::u16string& text) {
    const Key open(root, key, Key::CREATE);
    // The size is in bytes and includes the final zero: "abc" is stored as 8 bytes.
    return open && RegSetValueExW(open.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                  static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool state_delete_value(HKEY root, const std::u16string& key, const std::u16string& name) {
    const Key open(root, key, Key::WRITE);
    // A key that does not open counts as nothing to delete, as does a missing value below.
    if (!open)
        return true;
    const LONG result = RegDeleteValueW(open.get(), name.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

DWORD device_value(const std::u16string& name, DWORD fallback) {
    // fallback is both default and output: a failed read leaves it unchanged, while a stored 0
    // replaces it.
    state_get_dword(HKEY_LOCAL_MACHINE, DEVICE_STATE_KEY, name, fallback);
    return fallback;
}

bool device_set_value(const std::u16string& name, DWORD value) {
    return state_set_dword(HKEY_LOCAL_MACHINE, DEVICE_STATE_KEY, name, value);
}

DeviceVersion device_version() {
    // Each half falls back on its own, so a stored major number can be paired with the default
    // minor one.
    return {device_value(u"VersionMajor", DEFAULT_DEVICE_VERSION.major),
            device_value(u"VersionMinor", DEFAULT_DEVICE_VERSION.minor)};
}

bool device_set_version(const DeviceVersion& version) {
    // If the major number fails, the minor one is not written; if the minor one fails, the new
    // major number stays.
    return device_set_value(u"VersionMajor", version.major) && device_set_value(u"VersionMinor", version.minor);
}
