#pragma once
// The phone's own state, kept in the device registry so that every process of the device and the
// device console see one value: under HKEY_LOCAL_MACHINE\Software\Orvane\Device unless a caller
// names the key where the phone's programs expect it.
#include <string>

#include "platform/types.h"

inline constexpr char16_t DEVICE_STATE_KEY[] = u"Software\\Orvane\\Device";

// A DWORD value; false (out untouched) when the key or value is missing or of another type.
bool state_get_dword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD& out);
bool state_set_dword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD value);
// A REG_SZ value without its terminator; false (out untouched) when missing or of another type.
bool state_get_string(HKEY root, const std::u16string& key, const std::u16string& name, std::u16string& out);
bool state_set_string(HKEY root, const std::u16string& key, const std::u16string& name, const std::u16string& text);
// Removes the value; true when it is gone afterwards.
bool state_delete_value(HKEY root, const std::u16string& key, const std::u16string& name);

// A DWORD under the device key, or fallback when it is not set.
DWORD device_value(const std::u16string& name, DWORD fallback);
bool device_set_value(const std::u16string& name, DWORD value);

// The system version that the phone reports: "VersionMajor" and "VersionMinor", default 5.2.
struct DeviceVersion {
    DWORD major;
    DWORD minor;
};
inline constexpr DeviceVersion DEFAULT_DEVICE_VERSION{5, 2};
DeviceVersion device_version();
bool device_set_version(const DeviceVersion& version);
