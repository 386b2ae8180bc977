// Phone state readers: each asks the system afresh; a missing source answers a neutral value.
#include <algorithm>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "platform/kernel.h"
#include "platform/phone/phone_api.h"
#include "services/shell_services.h"
#include "services/sound_library.h"

namespace {

constexpr char16_t PHONE_STATE_KEY[] = u"HKEY_LOCAL_MACHINE\\System\\State\\Phone";
// Missed calls are read under the current user, although the path below the root equals that of
// PHONE_STATE_KEY.
constexpr char16_t MISSED_CALLS_KEY[] = u"HKEY_CURRENT_USER\\System\\State\\Phone";
constexpr char16_t UNREAD_EMAIL_KEY[] = u"HKEY_CURRENT_USER\\System\\State\\Messages\\TotalEmail\\Unread";
constexpr char16_t UNREAD_SMS_KEY[] = u"HKEY_CURRENT_USER\\System\\State\\Messages\\SMS\\Unread";
constexpr char16_t NETWORK_KEY[] = u"HKEY_LOCAL_MACHINE\\System\\State\\Connections\\Network";
constexpr char16_t DESKTOP_KEY[] = u"HKEY_LOCAL_MACHINE\\System\\State\\Connections\\Desktop";

// The 0 set beforehand is the answer when the read stores nothing, which makes a missing counter
// read as no messages, no calls or no signal.
int dword_as_int(const std::u16string& key, const std::u16string& name) {
    DWORD value = 0;
    registry_get_dword(key, name, value);
    return static_cast<int>(value);
}

// The share of a total in use; a total of 0 has nothing in use.
double used_share(DWORD total, DWORD available) {
    if (total == 0)
        return 0.0;
    // With a total of 100 and 25 available the share is 0.75; the conversion to double comes
    // before the division, which would otherwise give 0.
    return static_cast<double>(static_cast<DWORD>(total - available)) / static_cast<double>(total);
}

// Both values must agree: a count of 1 with an empty description is still not connected.
bool connected(const std::u16string& key) {
    std::u16string descriptions;
    registry_get_string(key, u"Descriptions", descriptions);
    return dword_as_int(key, u"Count") > 0 && !descriptions.empty();
}

}  // namespace

double ShellServices::battery_level() const {
    SYSTEM_POWER_STATUS_EX2 status{};
    GetSystemPowerStatusEx2(&status, sizeof status, TRUE);
    // 255 is the platform's "unknown": shown as empty, never as a full battery.
    if (status.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN)
        return 0.0;
    return std::min(status.BatteryLifePercent * 0.01, 1.0);
}

void ShellServices::memory_load(double& physical, double& virtual_memory) const {
    MEMORYSTATUS status{};
    // The structure's length is set before the call, as the system expects of the caller.
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    physical = used_share(status.dwTotalPhys, status.dwAvailPhys);
    virtual_memory = used_share(status.dwTotalVirtual, status.dwAvailVirtual);
}

bool ShellServices::bluetooth_on() const {
    HMODULE module = load_library(u"BTHUTIL.dll");
    if (!module)
        return false;
    // Stays 0, which is BTH_POWER_OFF, when the export is not found, so the radio then counts as
    // off.
    DWORD mode = 0;
    // The function is looked up by ordinal: GetProcAddress accepts a number in place of the name
    // pointer when it fits in the low 16 bits, hence the two casts.
    if (const auto get_mode = reinterpret_cast<BthGetModeProc>(
            GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(BTH_GET_MODE_ORDINAL)))))
        get_mode(&mode);
    free_module(module);
    // Connectable and discoverable radios are both on.
    return mode != BTH_POWER_OFF;
}

int ShellServices::unread_email_count() const { return dword_as_int(UNREAD_EMAIL_KEY, u"Count"); }

int ShellServices::unread_sms_count() const { return dword_as_int(UNREAD_SMS_KEY, u"Count"); }

std::u16string ShellServices::operator_name(const std::u16string& fallback) const {
    // Preset so that the fallback survives a read that stores nothing.
    std::u16string name = fallback;
    registry_get_string(PHONE_STATE_KEY, u"Current Operator Name", name);
    return name;
}

bool ShellServices::network_connected() const { return connected(NETWORK_KEY); }

bool ShellServices::desktop_connected() const { return connected(DESKTOP_KEY); }

// A raw value of 75 gives 0.75.
double ShellServices::signal_strength() const { return dword_as_int(PHONE_STATE_KEY, u"Signal Strength Raw") * 0.01; }

SoundProfile ShellServices::sound_profile() const {
    const SndGetSoundProc get_sound = sound_library().get_sound();
    // A missing library or export reads as silent, the same answer as a device with its sounds
    // turned off.
    if (!get_sound)
        return SOUND_SILENT;
    SNDFILEINFO info{};
    get_sound(SND_EVENT_ALL, &info);
    log() << u"SndGetSound " << static_cast<int>(info.sstType) << u"\n";
    if (info.sstType == SND_SOUNDTYPE_NONE)
        return SOUND_SILENT;
    // Whatever is neither none nor vibrate counts as ringing, including a sound type that
    // set_sound_profile does not write.
    return info.sstType == SND_SOUNDTYPE_VIBRATE ? SOUND_VIBRATE : SOUND_RING;
}

void ShellServices::set_sound_profile(std::int32_t profile) {
    const SndSetSoundProc set_sound = sound_library().set_sound();
    if (!set_sound)
        return;
    SNDFILEINFO info{};
    // A number outside the enumeration, such as 7, falls through to no sound. The three known
    // profiles read back through sound_profile as they were set.
    info.sstType = profile == SOUND_RING      ? SND_SOUNDTYPE_ON
                   : profile == SOUND_VIBRATE ? SND_SOUNDTYPE_VIBRATE
                                              : SND_SOUNDTYPE_NONE;
    set_sound(SND_EVENT_ALL, &info, TRUE);
}

int missed_call_count() { return dword_as_int(MISSED_CALLS_KEY, u"Missed Call Count"); }
