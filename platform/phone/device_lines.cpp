// The device's lines and their calls in the registry. Without a "Lines" key the device has its
// default line 0; the first change writes that default out.
#include <algorithm>
#include <string>

#include "platform/device_state.h"
#include "platform/phone/tapi.h"
#include "platform/registry.h"
#include "platform/utf8.h"

namespace {

const std::u16string LINES_KEY = std::u16string(DEVICE_STATE_KEY) + u"\\Lines";

std::u16string line_key(DWORD id) { return LINES_KEY + u"\\" + from_utf8(std::to_string(id)); }

// The key's presence tells an untouched device from one whose lines were all removed: removal
// deletes only the line's subkey, so Lines stays and the list is then empty instead of falling
// back to the default.
bool lines_key_exists() {
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, LINES_KEY.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Nine digits at most keep the value at 999999999 or below, so it cannot overflow a DWORD. id is
// left untouched when the text is refused.
bool parse_id(const std::u16string& text, DWORD& id) {
    if (text.empty() || text.size() > 9)
        return false;
    DWORD value = 0;
    for (const char16_t ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
        value = value * 10 + static_cast<DWORD>(ch - u'0');
    }
    id = value;
    return true;
}

std::vector<DWORD> line_ids() {
    std::vector<DWORD> ids;
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, LINES_KEY.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ids;
    for (DWORD index = 0;; ++index) {
        char16_t name[64];
        // RegEnumKeyExW overwrites length with the length of the name it found, so the full
        // capacity is set again on each turn.
        DWORD length = 64;
        const LONG result = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        DWORD id = 0;
        if (result == ERROR_SUCCESS && parse_id(std::u16string(name, length), id))
            ids.push_back(id);
    }
    RegCloseKey(key);
    // Registry enumeration does not promise numeric order, as text \"10\" sorts before \"2\".
    // device_line_add needs the highest id at the back.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool write_line(const DeviceLine& line) {
    const std::u16string key = line_key(line.id);
    return state_set_dword(HKEY_LOCAL_MACHINE, key, u"MediaModes", line.media_modes) &&
           state_set_dword(HKEY_LOCAL_MACHINE, key, u"VersionLow", line.version_low) &&
           state_set_dword(HKEY_LOCAL_MACHINE, key, u"VersionHigh", line.version_high) &&
           state_set_string(HKEY_LOCAL_MACHINE, key, u"Name", line.name);
}

// The default line is written out before the list changes.
bool materialise_default() { return lines_key_exists() || write_line(DeviceLine{}); }

}  // namespace

std::vector<DeviceLine> device_lines() {
    if (!lines_key_exists())
        return {DeviceLine{}};
    std::vector<DeviceLine> lines;
    for (const DWORD id : line_ids()) {
        DeviceLine line;
        line.id = id;
        const std::u16string key = line_key(id);
        state_get_dword(HKEY_LOCAL_MACHINE, key, u"MediaModes", line.media_modes);
        state_get_dword(HKEY_LOCAL_MACHINE, key, u"VersionLow", line.version_low);
        state_get_dword(HKEY_LOCAL_MACHINE, key, u"VersionHigh", line.version_high);
        state_get_string(HKEY_LOCAL_MACHINE, key, u"Name", line.name);
        lines.push_back(line);
    }
    return lines;
}

bool device_line_add(DeviceLine& line) {
    if (!materialise_default())
        return false;
    const std::vector<DWORD> ids = line_ids();
    line.id = ids.empty() ? 0 : ids.back() + 1;
    return write_line(line);
}

bool device_line_remove(DWORD id, bool& removed) {
    removed = false;
    if (!materialise_default())
        return false;
    const std::vector<DWORD> ids = line_ids();
    // An unknown id is not a failure: the result is true and removed stays false. A false result
    // means that the registry could not be changed.
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        return true;
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, LINES_KEY.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    removed = RegDeleteKeyW(key, from_utf8(std::to_string(id)).c_str()) == ERROR_SUCCESS;
    RegCloseKey(key);
    return removed;
}

bool device_line_call(DWORD id, DeviceCall& call) {
    call = DeviceCall{};
    const std::u16string key = line_key(id);
    state_get_dword(HKEY_LOCAL_MACHINE, key, u"CallId", call.call_id);
    state_get_dword(HKEY_LOCAL_MACHINE, key, u"CallState", call.state);
    state_get_string(HKEY_LOCAL_MACHINE, key, u"CallerId", call.caller_id);
    state_get_dword(HKEY_LOCAL_MACHINE, key, u"RingCount", call.ring_count);
    // The flag is stored as a number; any non-zero value reads as answered.
    DWORD answered = 0;
    state_get_dword(HKEY_LOCAL_MACHINE, key, u"Answered", answered);
    call.answered = answered != 0;
    return true;
}

bool device_set_line_call(DWORD id, const DeviceCall& call) {
    // Writing the call creates the Lines key if it is missing, and from then on device_lines no
    // longer supplies the default. Writing the default out first keeps its settings.
    if (!materialise_default())
        return false;
    const std::u16string key = line_key(id);
    return state_set_dword(HKEY_LOCAL_MACHINE, key, u"CallId", call.call_id) &&
           state_set_dword(HKEY_LOCAL_MACHINE, key, u"CallState", call.state) &&
           state_set_string(HKEY_LOCAL_MACHINE, key, u"CallerId", call.caller_id) &&
           state_set_dword(HKEY_LOCAL_MACHINE, key, u"RingCount", call.ring_count) &&
           state_set_dword(HKEY_LOCAL_MACHINE, key, u"Answered", call.answered ? 1 : 0);
}

// Returns the current counter and stores its successor: 7 is handed out and 8 stored. After
// 0xFFFFFFFF the sum wraps to 0 and 1 is stored instead, so counting on never yields 0.
DWORD device_next_call_id() {
    const DWORD id = device_value(u"NextCallId", 1);
    device_set_value(u"NextCallId", id + 1 == 0 ? 1 : id + 1);
    return id;
}
