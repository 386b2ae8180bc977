#pragma once
// The phone's power, memory, sound, Bluetooth and dialling calls and records. Power and memory
// answer the device's values (platform/device_state.h); sound, Bluetooth and dialling are the
// exports of the device modules "aygshell.dll", "BTHUTIL.dll" and "phone.dll" in \Windows.
#include <cstddef>

#include "platform/types.h"

// Device values under HKEY_LOCAL_MACHINE\Software\Orvane\Device.
inline constexpr char16_t BATTERY_PERCENT_VALUE[] = u"BatteryPercent";
inline constexpr char16_t MEMORY_PHYS_TOTAL_VALUE[] = u"MemoryPhysTotal";
inline constexpr char16_t MEMORY_PHYS_AVAIL_VALUE[] = u"MemoryPhysAvail";
inline constexpr char16_t MEMORY_VIRTUAL_TOTAL_VALUE[] = u"MemoryVirtualTotal";
inline constexpr char16_t MEMORY_VIRTUAL_AVAIL_VALUE[] = u"MemoryVirtualAvail";
inline constexpr char16_t BLUETOOTH_MODE_VALUE[] = u"BluetoothMode";
inline constexpr char16_t SOUND_TYPE_VALUE[] = u"SoundType";

inline constexpr DWORD DEFAULT_BATTERY_PERCENT = 100;
inline constexpr BYTE BATTERY_PERCENTAGE_UNKNOWN = 255;
inline constexpr DWORD DEFAULT_PHYS_TOTAL = 64u << 20;
inline constexpr DWORD DEFAULT_PHYS_AVAIL = 32u << 20;
inline constexpr DWORD DEFAULT_VIRTUAL_TOTAL = 32u << 20;
inline constexpr DWORD DEFAULT_VIRTUAL_AVAIL = 24u << 20;

// Power status: 56 bytes as on the phone.
struct SYSTEM_POWER_STATUS_EX2 {
    BYTE ACLineStatus;
    BYTE BatteryFlag;
    BYTE BatteryLifePercent;  // 0 to 100, 255 unknown
    BYTE Reserved1;
    DWORD BatteryLifeTime;
    DWORD BatteryFullLifeTime;
    BYTE Reserved2;
    BYTE BackupBatteryFlag;
    BYTE BackupBatteryLifePercent;
    BYTE Reserved3;
    DWORD BackupBatteryLifeTime;
    DWORD BackupBatteryFullLifeTime;
    DWORD BatteryVoltage;
    DWORD BatteryCurrent;
    DWORD BatteryAverageCurrent;
    DWORD BatteryAverageInterval;
    DWORD BatterymAHourConsumed;
    DWORD BatteryTemperature;
    DWORD BackupBatteryVoltage;
    BYTE BatteryChemistry;
};
static_assert(sizeof(SYSTEM_POWER_STATUS_EX2) == 56);
static_assert(offsetof(SYSTEM_POWER_STATUS_EX2, BatteryLifePercent) == 2);
// Fills at most length bytes of the record; answers the number of bytes filled (0 on failure).
DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD length, BOOL update);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
// Available memory never exceeds the total.
void GlobalMemoryStatus(MEMORYSTATUS* status);

// Sound ("aygshell.dll"): the sound of an event; event 0 stands for all events.
constexpr DWORD SND_EVENT_ALL = 0;
constexpr DWORD SND_SOUNDTYPE_ON = 0;
constexpr DWORD SND_SOUNDTYPE_FILE = 1;
constexpr DWORD SND_SOUNDTYPE_VIBRATE = 2;
constexpr DWORD SND_SOUNDTYPE_NONE = 3;
struct SNDFILEINFO {
    WCHAR szPathName[MAX_PATH];
    WCHAR szDisplayName[MAX_PATH];
    DWORD sstType;
};
static_assert(sizeof(SNDFILEINFO) == 1044);
using SndGetSoundProc = HRESULT (*)(DWORD event, SNDFILEINFO* info);
using SndSetSoundProc = HRESULT (*)(DWORD event, const SNDFILEINFO* info, BOOL suppress_ui);

// Bluetooth ("BTHUTIL.dll", ordinal 2): the radio's mode.
constexpr DWORD BTH_POWER_OFF = 0;
constexpr DWORD BTH_CONNECTABLE = 1;
constexpr DWORD BTH_DISCOVERABLE = 2;
constexpr WORD BTH_GET_MODE_ORDINAL = 2;
using BthGetModeProc = int (*)(DWORD* mode);

// Dialling ("phone.dll"): starts the dialler "\Windows\cprog.exe" with the number; 0 on success.
constexpr DWORD PMCF_DEFAULT = 0x00000001;
// cbSize is the phone's record size, 24 bytes; the pointers are this process's.
constexpr DWORD PHONEMAKECALLINFO_SIZE = 24;
struct PHONEMAKECALLINFO {
    DWORD cbSize;
    DWORD dwFlags;
    LPCWSTR pszDestAddress;
    LPCWSTR pszAppName;
    LPCWSTR pszCalledParty;
    LPCWSTR pszComment;
};
using PhoneMakeCallProc = LONG (*)(PHONEMAKECALLINFO* info);
