#include "tools/devicectl/phone_verbs.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/device_state.h"
#include "platform/phone/mapi.h"
#include "platform/phone/phone_api.h"
#include "platform/phone/tapi.h"
#include "platform/registry.h"
#include "platform/utf8.h"
#include "tools/devicectl/phone_state_values.h"
#include "tools/devicectl/power_state.h"

namespace {

// One value of the phone: "devicectl VERB [WORD] [VALUE...]", shown by status as NAME.
struct Setting {
    const char* verb;
    const char* word;  // empty when the verb holds one value
    const char* status_name;
    const char* values;   // what the value may be, for the usage lines
    const char* meaning;  // the same in words, for a refused value
    std::string (*get)();
    // Gets only the words after the verb and the word. EXIT_USAGE is kept for malformed words,
    // because run_setting answers it with the usage line.
    int (*set)(const Arguments& values);
};

// The value given is refused: what it should be, then the usage line.
int usage_error(const Setting& setting, const Arguments& values) {
    std::string verb = setting.verb;
    if (*setting.word)
        verb += std::string(" ") + setting.word;
    return refuse(verb, values, setting.meaning, "usage: devicectl " + verb + " [" + setting.values + "]");
}

// A refused write is EXIT_FAILED and not EXIT_USAGE, so run_setting adds no usage line to the
// message.
int stored(bool ok) { return ok ? EXIT_OK : fail(EXIT_FAILED, "the device registry refused the value"); }

std::string dword_text(DWORD value) { return std::to_string(value); }

// The result starts at 0, so a value that the read does not fill in counts as 0.
DWORD hklm_dword(const char16_t* key, const char16_t* name) {
    DWORD value = 0;
    state_get_dword(HKEY_LOCAL_MACHINE, key, name, value);
    return value;
}

DWORD hkcu_dword(const char16_t* key, const char16_t* name) {
    DWORD value = 0;
    state_get_dword(HKEY_CURRENT_USER, key, name, value);
    return value;
}

// One percentage, or false.
bool percent(const Arguments& values, DWORD& out) {
    unsigned long long value = 0;
    // On failure out is left alone; set_battery relies on this to keep its preset value.
    if (values.size() != 1 || !parse_number(values[0], 0, 100, value))
        return false;
    out = static_cast<DWORD>(value);
    return true;
}

std::string battery() {
    const DWORD value = device_value(BATTERY_PERCENT_VALUE, DEFAULT_BATTERY_PERCENT);
    // Anything above 100 is no percentage and reads as "unknown", whatever number is stored.
    return value > 100 ? "unknown" : dword_text(value);
}

int set_battery(const Arguments& values) {
    // The preset is what the word "unknown" stores; a valid percentage overwrites it.
    DWORD value = BATTERY_PERCENTAGE_UNKNOWN;
    if (!(values.size() == 1 && values[0] == "unknown") && !percent(values, value))
        return EXIT_USAGE;
    return stored(device_set_value(BATTERY_PERCENT_VALUE, value));
}

std::string memory_text(const char16_t* total_name, DWORD total_default, const char16_t* avail_name,
                        DWORD avail_default) {
    const DWORD total = device_value(total_name, total_default);
    const DWORD avail = device_value(avail_name, avail_default);
    // The two amounts are stored separately, so the available one is capped at the total. With a
    // total of 1000 and 1500 available this prints "1000 1000", in plain bytes that set_memory
    // accepts again.
    return dword_text(total) + " " + dword_text(avail < total ? avail : total);
}

int set_memory(const Arguments& values, const char16_t* total_name, const char16_t* avail_name) {
    DWORD total = 0;
    DWORD avail = 0;
    // Both amounts are parsed before they are compared: "64M 32M" passes as 67108864 and 33554432,
    // "32M 64M" does not. Equal amounts are allowed.
    if (values.size() != 2 || !parse_bytes(values[0], total) || !parse_bytes(values[1], avail) || avail > total)
        return EXIT_USAGE;
    // The total goes first, and the available amount is written only if that succeeded. Until both
    // are stored, memory_text's cap keeps the printed pair consistent.
    return stored(device_set_value(total_name, total) && device_set_value(avail_name, avail));
}

std::string operator_name() {
    std::u16string name;
    return state_get_string(HKEY_LOCAL_MACHINE, PHONE_KEY, u"Current Operator Name", name) ? to_utf8(name) : "none";
}

int set_operator(const Arguments& values) {
    if (values.size() != 1 || values[0].empty())
        return EXIT_USAGE;
    // "none" is what operator_name prints without a stored name, so setting it removes the value
    // instead of storing the word.
    if (values[0] == "none")
        return stored(state_delete_value(HKEY_LOCAL_MACHINE, PHONE_KEY, u"Current Operator Name"));
    return stored(state_set_string(HKEY_LOCAL_MACHINE, PHONE_KEY, u"Current Operator Name", from_utf8(values[0])));
}

int set_signal(const Arguments& values) {
    DWORD value = 0;
    if (!percent(values, value))
        return EXIT_USAGE;
    return stored(state_set_dword(HKEY_LOCAL_MACHINE, PHONE_KEY, u"Signal Strength Raw", value));
}

std::string connection(const char16_t* key) {
    std::u16string description;
    state_get_string(HKEY_LOCAL_MACHINE, key, u"Descriptions", description);
    // A connection is on only with a positive count and a description. The count is compared as
    // signed, so 0x80000000 and above read as "off".
    return static_cast<LONG>(hklm_dword(key, u"Count")) > 0 && !description.empty() ? to_utf8(description) : "off";
}

int set_connection(const Arguments& values, const char16_t* key) {
    // An empty description is refused, as connection() would read it back as "off".
    if (values.size() != 1 || values[0].empty())
        return EXIT_USAGE;
    const bool off = values[0] == "off";
    // "off" stores a count of 0 and clears the description, so no old text is left behind;
    // anything else stores a count of 1 with the text as given.
    return stored(state_set_dword(HKEY_LOCAL_MACHINE, key, u"Count", off ? 0 : 1) &&
                  state_set_string(HKEY_LOCAL_MACHINE, key, u"Descriptions", off ? u"" : from_utf8(values[0])));
}

// The index of a name is the mode stored for it, so the order must not change: "discoverable" is
// stored as 2.
constexpr const char* BLUETOOTH_MODES[] = {"off", "on", "discoverable"};

std::string bluetooth() {
    const DWORD mode = device_value(BLUETOOTH_MODE_VALUE, BTH_POWER_OFF);
    // A stored mode without a name is printed as its number, which also keeps the index inside the
    // table.
    return mode < 3 ? BLUETOOTH_MODES[mode] : dword_text(mode);
}

int set_bluetooth(const Arguments& values) {
    for (DWORD mode = 0; mode < 3; ++mode)
        if (values.size() == 1 && values[0] == BLUETOOTH_MODES[mode])
            return stored(device_set_value(BLUETOOTH_MODE_VALUE, mode));
    return EXIT_USAGE;
}

int set_count(const Arguments& values, HKEY root, const char16_t* key, const char16_t* name) {
    unsigned long long value = 0;
    // The upper limit is the largest signed 32-bit number: 2147483647 is accepted, 2147483648 is a
    // usage error.
    if (values.size() != 1 || !parse_number(values[0], 0, 0x7FFFFFFF, value))
        return EXIT_USAGE;
    return stored(state_set_dword(root, key, name, static_cast<DWORD>(value)));
}

struct SoundName {
    const char* name;
    DWORD type;
};
constexpr SoundName SOUNDS[] = {
    {"ring", SND_SOUNDTYPE_ON}, {"vibrate", SND_SOUNDTYPE_VIBRATE}, {"silent", SND_SOUNDTYPE_NONE}};

std::string sound() {
    const DWORD type = device_value(SOUND_TYPE_VALUE, SND_SOUNDTYPE_ON);
    for (const SoundName& s : SOUNDS)
        if (s.type == type)
            return s.name;
    // A stored type that is not in the table reads as "ring", the same as the default passed
    // above.
    return "ring";
}

int set_sound(const Arguments& values) {
    for (const SoundName& s : SOUNDS)
        if (values.size() == 1 && values[0] == s.name)
            return stored(device_set_value(SOUND_TYPE_VALUE, s.type));
    return EXIT_USAGE;
}

std::string version() {
    const DeviceVersion v = device_version();
    return dword_text(v.major) + "." + dword_text(v.minor);
}

int set_version(const Arguments& values) {
    unsigned long long major = 0;
    unsigned long long minor = 0;
    // Anything but exactly one word leaves dot at npos and so ends in the usage error below.
    const std::size_t dot = values.size() == 1 ? values[0].find('.') : std::string::npos;
    // The split is at the first dot: "5.2" gives 5 and 2. In "5.2.1" the second part is "2.1",
    // which parse_number rejects, as it does the empty part of "5." or ".2". Each part is at most
    // 65535.
    if (dot == std::string::npos || !parse_number(values[0].substr(0, dot), 0, 0xFFFF, major) ||
        !parse_number(values[0].substr(dot + 1), 0, 0xFFFF, minor))
        return EXIT_USAGE;
    return stored(device_set_version({static_cast<DWORD>(major), static_cast<DWORD>(minor)}));
}

constexpr const char* MEMORY_MEANING = "TOTAL and AVAIL in bytes (K or M after the number), AVAIL at most TOTAL";
constexpr const char* COUNT_MEANING = "a count from 0 to 2147483647";

const Setting SETTINGS[] = {
    {"power", "battery", "battery", "PERCENT|unknown", "a percentage from 0 to 100, or unknown", battery, set_battery},
    {"memory", "phys", "memory.phys", "TOTAL AVAIL", MEMORY_MEANING,
     [] {
         return memory_text(MEMORY_PHYS_TOTAL_VALUE, DEFAULT_PHYS_TOTAL, MEMORY_PHYS_AVAIL_VALUE, DEFAULT_PHYS_AVAIL);
     },
     [](const Arguments& v) { return set_memory(v, MEMORY_PHYS_TOTAL_VALUE, MEMORY_PHYS_AVAIL_VALUE); }},
    {"memory", "virtual", "memory.virtual", "TOTAL AVAIL", MEMORY_MEANING,
     [] {
         return memory_text(MEMORY_VIRTUAL_TOTAL_VALUE, DEFAULT_VIRTUAL_TOTAL, MEMORY_VIRTUAL_AVAIL_VALUE,
                            DEFAULT_VIRTUAL_AVAIL);
     },
     [](const Arguments& v) { return set_memory(v, MEMORY_VIRTUAL_TOTAL_VALUE, MEMORY_VIRTUAL_AVAIL_VALUE); }},
    {"phone", "operator", "phone.operator", "NAME|none", "a name, or none", operator_name, set_operator},
    {"phone", "signal", "phone.signal", "PERCENT", "a percentage from 0 to 100",
     [] { return dword_text(hklm_dword(PHONE_KEY, u"Signal Strength Raw")); }, set_signal},
    {"connection", "network", "connection.network", "DESCRIPTION|off", "a description, or off",
     [] { return connection(NETWORK_KEY); }, [](const Arguments& v) { return set_connection(v, NETWORK_KEY); }},
    {"connection", "desktop", "connection.desktop", "DESCRIPTION|off", "a description, or off",
     [] { return connection(DESKTOP_KEY); }, [](const Arguments& v) { return set_connection(v, DESKTOP_KEY); }},
    {"bluetooth", "", "bluetooth", "off|on|discoverable", "off, on or discoverable", bluetooth, set_bluetooth},
    {"unread", "sms", "unread.sms", "N", COUNT_MEANING, [] { return dword_text(hkcu_dword(UNREAD_SMS_KEY, u"Count")); },
     [](const Arguments& v) { return set_count(v, HKEY_CURRENT_USER, UNREAD_SMS_KEY, u"Count"); }},
    {"unread", "email", "unread.email", "N", COUNT_MEANING,
     [] { return dword_text(hkcu_dword(UNREAD_EMAIL_KEY, u"Count")); },
     [](const Arguments& v) { return set_count(v, HKEY_CURRENT_USER, UNREAD_EMAIL_KEY, u"Count"); }},
    {"unread", "calls", "unread.calls", "N", COUNT_MEANING, [] { return dword_text(missed_calls()); },
     [](const Arguments& v) { return set_count(v, HKEY_CURRENT_USER, PHONE_KEY, u"Missed Call Count"); }},
    {"sound", "", "sound", "ring|vibrate|silent", "ring, vibrate or silent", sound, set_sound},
    {"version", "", "version", "MAJOR.MINOR", "MAJOR.MINOR, each from 0 to 65535", version, set_version},
};

int run_setting(const char* verb, const Arguments& arguments) {
    bool printed = false;
    for (const Setting& setting : SETTINGS) {
        if (std::strcmp(setting.verb, verb) != 0)
            continue;
        if (!*setting.word) {
            if (arguments.empty()) {
                std::cout << setting.get() << '\n';
                return EXIT_OK;
            }
            const int code = setting.set(arguments);
            return code == EXIT_USAGE ? usage_error(setting, arguments) : code;
        }
        if (arguments.empty()) {
            std::cout << setting.word << ' ' << setting.get() << '\n';
            printed = true;
            continue;
        }
        if (arguments[0] != setting.word)
            continue;
        if (arguments.size() == 1) {
            std::cout << setting.get() << '\n';
            return EXIT_OK;
        }
        const Arguments values(arguments.begin() + 1, arguments.end());
        const int code = setting.set(values);
        return code == EXIT_USAGE ? usage_error(setting, values) : code;
    }
    return printed ? EXIT_OK : fail(EXIT_USAGE, std::string("unknown value for ") + verb + ": " + arguments[0]);
}

std::string store_names() {
    std::vector<std::u16string> names;
    // A list that cannot be read and an empty one both show as "none", so status still prints its
    // other lines. "store list" does fail when the list cannot be read.
    if (!message_store_names(names))
        return "none";
    std::string text;
    for (const std::u16string& name : names)
        text += (text.empty() ? "" : ",") + to_utf8(name);
    return names.empty() ? "none" : text;
}

int run_status(const Arguments& arguments) {
    if (!arguments.empty())
        return refuse("status", arguments, "status takes nothing after it", "usage: devicectl status");
    std::cout << "power " << power_state_text() << '\n';
    for (const Setting& setting : SETTINGS)
        std::cout << setting.status_name << ' ' << setting.get() << '\n';
    std::cout << "stores " << store_names() << '\n';
    std::cout << "lines " << device_lines().size() << '\n';
    return EXIT_OK;
}

int run_store(const Arguments& arguments) {
    if (arguments.empty() || (arguments.size() == 1 && arguments[0] == "list")) {
        std::vector<std::u16string> names;
        if (!message_store_names(names))
            return fail(EXIT_FAILED, "the device has no message stores");
        for (const std::u16string& name : names)
            std::cout << to_utf8(name) << '\n';
        return EXIT_OK;
    }
    if (arguments.size() != 2 || (arguments[0] != "add" && arguments[0] != "remove"))
        return refuse("store", arguments, "list, add NAME or remove NAME",
                      "usage: devicectl store list|add NAME|remove NAME");
    const std::u16string name = from_utf8(arguments[1]);
    if (arguments[0] == "add")
        return message_store_add(name) ? EXIT_OK : fail(EXIT_FAILED, "the store list cannot be written");
    bool removed = false;
    if (!message_store_remove(name, removed))
        return fail(EXIT_FAILED, "the store list cannot be written");
    return removed ? EXIT_OK : fail(EXIT_FAILED, "no store '" + arguments[1] + "'");
}

}  // namespace

// A const object at namespace scope is local to its file by default. The extern declarations in
// phone_verbs.h give these verbs the linkage that main's table needs, so the include must stay.
const Verb STATUS_VERB = {"status",
                          "  status                                    the phone's state, one 'name value' line each\n",
                          run_status};
// The power state is tried first, so a bare "power" prints that state and not the battery row.
// "power battery 80" goes to the table, and so does an unknown word, which fails there.
const Verb POWER_VERB = {
    "power", "  power [off|on | battery [PERCENT|unknown]]  the state: on, unattended, suspended\n",
    [](const Arguments& a) { return is_power_state_request(a) ? run_power_state(a) : run_setting("power", a); }};
const Verb MEMORY_VERB = {"memory",
                          "  memory [phys|virtual [TOTAL AVAIL]]       bytes, K or M suffix, AVAIL <= TOTAL\n",
                          [](const Arguments& a) { return run_setting("memory", a); }};
const Verb PHONE_VERB = {"phone", "  phone [operator [NAME|none] | signal [PERCENT]]\n",
                         [](const Arguments& a) { return run_setting("phone", a); }};
const Verb CONNECTION_VERB = {"connection", "  connection [network|desktop [DESCRIPTION|off]]\n",
                              [](const Arguments& a) { return run_setting("connection", a); }};
const Verb BLUETOOTH_VERB = {"bluetooth", "  bluetooth [off|on|discoverable]\n",
                             [](const Arguments& a) { return run_setting("bluetooth", a); }};
const Verb UNREAD_VERB = {"unread", "  unread [sms|email|calls [N]]              calls: missed calls\n",
                          [](const Arguments& a) { return run_setting("unread", a); }};
const Verb SOUND_VERB = {"sound", "  sound [ring|vibrate|silent]\n",
                         [](const Arguments& a) { return run_setting("sound", a); }};
const Verb VERSION_VERB = {"version", "  version [MAJOR.MINOR]\n",
                           [](const Arguments& a) { return run_setting("version", a); }};
const Verb STORE_VERB = {"store", "  store [list] | store add NAME | store remove NAME\n", run_store};
