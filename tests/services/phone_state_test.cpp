// Phone-state readers over the device's values: each reads afresh, a missing source answers a
// neutral value.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/registry.h"
#include "platform/device_state.h"
#include "platform/phone/phone_api.h"
#include "platform/registry.h"
#include "tests/services/services_fixture.h"

namespace {

// Puts values into the device's registry or device values, calls a reader and compares its answer.
// The readers sit on one ShellServices object, which the fixture makes at the first services()
// call and keeps for the test, so a later row that expects a new answer shows that the old one was
// not held. Table rows run in the order written on one shared device, and some build on what the
// row before them left.
constexpr char16_t PHONE[] = u"HKEY_LOCAL_MACHINE\\System\\State\\Phone";
constexpr char16_t NETWORK[] = u"HKEY_LOCAL_MACHINE\\System\\State\\Connections\\Network";
constexpr char16_t DESKTOP[] = u"HKEY_LOCAL_MACHINE\\System\\State\\Connections\\Desktop";

class PhoneState : public ServicesTest {};

double physical_load(ShellServices& services) {
    // Starting at -1 makes an argument that memory_load leaves unwritten show up as a failed
    // comparison, since the loads expected here are 0 or 0.5.
    double physical = -1, virtual_memory = -1;
    services.memory_load(physical, virtual_memory);
    return physical;
}

double virtual_load(ShellServices& services) {
    double physical = -1, virtual_memory = -1;
    services.memory_load(physical, virtual_memory);
    return virtual_memory;
}

// Counts and fractions share one table because each reader's answer is widened to double.
struct NumberCase {
    const char* name;
    std::function<void()> arrange;
    std::function<double(ShellServices&)> read;
    double expected;
};

TEST_F(PhoneState, ReadersAnswerTheDevicesValues) {
    const NumberCase cases[] = {
        {"signal 65", [] { registry_set_dword(PHONE, u"Signal Strength Raw", 65); },
         [](ShellServices& s) { return s.signal_strength(); }, 0.65},
        {"signal missing",
         [] { state_delete_value(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Signal Strength Raw"); },
         [](ShellServices& s) { return s.signal_strength(); }, 0.0},
        {"battery 100", [] { device_set_value(BATTERY_PERCENT_VALUE, 100); },
         [](ShellServices& s) { return s.battery_level(); }, 1.0},
        // 255 is the platform's "unknown": an empty battery, not a full one.
        {"battery unknown", [] { device_set_value(BATTERY_PERCENT_VALUE, 255); },
         [](ShellServices& s) { return s.battery_level(); }, 0.0},
        {"memory half used",
         [] {
             device_set_value(MEMORY_PHYS_TOTAL_VALUE, 1000);
             device_set_value(MEMORY_PHYS_AVAIL_VALUE, 500);
         },
         physical_load, 0.5},
        {"memory total 0",
         [] {
             device_set_value(MEMORY_PHYS_TOTAL_VALUE, 0);
             device_set_value(MEMORY_PHYS_AVAIL_VALUE, 0);
             device_set_value(MEMORY_VIRTUAL_TOTAL_VALUE, 0);
         },
         [](ShellServices& s) { return physical_load(s) + virtual_load(s); }, 0.0},
        {"available above total",
         [] {
             device_set_value(MEMORY_VIRTUAL_TOTAL_VALUE, 100);
             device_set_value(MEMORY_VIRTUAL_AVAIL_VALUE, 400);
         },
         virtual_load, 0.0},
        {"unread sms",
         [] { registry_set_dword(u"HKEY_CURRENT_USER\\System\\State\\Messages\\SMS\\Unread", u"Count", 3); },
         [](ShellServices& s) { return s.unread_sms_count(); }, 3},
        {"unread email",
         [] { registry_set_dword(u"HKEY_CURRENT_USER\\System\\State\\Messages\\TotalEmail\\Unread", u"Count", 7); },
         [](ShellServices& s) { return s.unread_email_count(); }, 7},
        {"missed calls",
         [] { registry_set_dword(u"HKEY_CURRENT_USER\\System\\State\\Phone", u"Missed Call Count", 2); },
         [](ShellServices&) { return missed_call_count(); }, 2},
    };
    for (const NumberCase& c : cases) {
        c.arrange();
        const double value = c.read(services());
        EXPECT_TRUE(std::isfinite(value)) << c.name;
        EXPECT_NEAR(value, c.expected, 1e-9) << c.name;
    }
}

struct FlagCase {
    const char* name;
    std::function<void()> arrange;
    std::function<bool(ShellServices&)> read;
    bool expected;
};

TEST_F(PhoneState, ConnectionsAndBluetooth) {
    const auto network = [](ShellServices& s) { return s.network_connected(); };
    // Both tested modes other than BTH_POWER_OFF, connectable and discoverable, count as on.
    const auto bluetooth = [](ShellServices& s) { return s.bluetooth_on(); };
    // The three network rows form a chain. The first leaves Count at 1, the second adds only the
    // description, and the third changes only Count while "WiFi" stays, so the count alone turns
    // the answer to false. 0xFFFFFFFF is -1 as a signed 32-bit number. Reordering the rows changes
    // what they test.
    const FlagCase cases[] = {
        {"network count 1, empty descriptions",
         [] {
             registry_set_dword(NETWORK, u"Count", 1);
             registry_set_string(NETWORK, u"Descriptions", u"");
         },
         network, false},
        {"network count 1, described", [] { registry_set_string(NETWORK, u"Descriptions", u"WiFi"); }, network, true},
        {"network count negative", [] { registry_set_dword(NETWORK, u"Count", 0xFFFFFFFFu); }, network, false},
        {"desktop count 1, described",
         [] {
             registry_set_dword(DESKTOP, u"Count", 1);
             registry_set_string(DESKTOP, u"Descriptions", u"USB");
         },
         [](ShellServices& s) { return s.desktop_connected(); }, true},
        {"bluetooth off", [] { device_set_value(BLUETOOTH_MODE_VALUE, BTH_POWER_OFF); }, bluetooth, false},
        {"bluetooth on", [] { device_set_value(BLUETOOTH_MODE_VALUE, BTH_CONNECTABLE); }, bluetooth, true},
        {"bluetooth discoverable", [] { device_set_value(BLUETOOTH_MODE_VALUE, BTH_DISCOVERABLE); }, bluetooth, true},
    };
    for (const FlagCase& c : cases) {
        c.arrange();
        EXPECT_EQ(c.read(services()), c.expected) << c.name;
    }
}

TEST_F(PhoneState, OperatorNameFallsBackToTheCallersDefault) {
    registry_set_string(PHONE, u"Current Operator Name", u"Orvane Mobile");
    EXPECT_EQ(services().operator_name(u"none"), u"Orvane Mobile");
    state_delete_value(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Current Operator Name");
    // The default differs from the one in the first call, so the answer must come from this call's
    // argument.
    EXPECT_EQ(services().operator_name(u"No operator"), u"No operator");
}

// The profile is set as a plain integer, which lets 7, outside the named profiles, be tried: it
// reads back as silent. The closing 0 returns to ring, so the stored sound type must end as
// SND_SOUNDTYPE_ON.
TEST_F(PhoneState, SoundProfileReadsBackWhatWasSet) {
    const struct {
        std::int32_t set;
        SoundProfile read;
    } cases[] = {{0, SOUND_RING}, {1, SOUND_VIBRATE}, {2, SOUND_SILENT}, {7, SOUND_SILENT}, {0, SOUND_RING}};
    for (const auto& c : cases) {
        services().set_sound_profile(c.set);
        EXPECT_EQ(services().sound_profile(), c.read) << "set " << c.set;
    }
    EXPECT_EQ(device_value(SOUND_TYPE_VALUE, 99), SND_SOUNDTYPE_ON);
}

TEST_F(PhoneState, WithoutItsModulesAPhoneReadsSilentAndBluetoothOff) {
    // Both stored values say "on", so the silent and off answers below can only come from the
    // removed modules.
    device_set_value(BLUETOOTH_MODE_VALUE, BTH_CONNECTABLE);
    device_set_value(SOUND_TYPE_VALUE, SND_SOUNDTYPE_ON);
    std::filesystem::remove(device_.host_path(u"\\Windows\\aygshell.dll"));
    std::filesystem::remove(device_.host_path(u"\\Windows\\BTHUTIL.dll"));
    // The fixture's constructor loaded the sound library while the module was still there. The
    // reload must follow the removal, or the sound calls would go on using the loaded one.
    sound_library().reload();
    EXPECT_EQ(services().sound_profile(), SOUND_SILENT);
    // Without the module a set has no effect: the stored type stays at the value written above.
    services().set_sound_profile(SOUND_VIBRATE);
    EXPECT_EQ(device_value(SOUND_TYPE_VALUE, 99), SND_SOUNDTYPE_ON);
    EXPECT_FALSE(services().bluetooth_on());
}

}  // namespace
