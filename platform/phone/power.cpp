/*
 * Answers the two status queries from device values, passing a default constant with each lookup.
 * Both functions build a zeroed local record first and copy it to the caller at the end, so fields
 * that are not set read as 0. They keep no state between calls.
 */
#include <algorithm>
#include <cstring>

#include "platform/device_state.h"
#include "platform/kernel.h"
#include "platform/phone/phone_api.h"

DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD length, BOOL) {
    if (!status || length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEM_POWER_STATUS_EX2 answer{};
    const DWORD percent = device_value(BATTERY_PERCENT_VALUE, DEFAULT_BATTERY_PERCENT);
    answer.ACLineStatus = 0;
    // Any value above 100 becomes 255, so 130 reads as unknown instead of passing for a charge.
    answer.BatteryLifePercent = percent > 100 ? BATTERY_PERCENTAGE_UNKNOWN : static_cast<BYTE>(percent);
    answer.BatteryFlag = percent > 100 ? 0xFF : (percent < 20 ? 0x02 : 0x01);  // unknown, low, high
    answer.BatteryLifeTime = answer.BatteryFullLifeTime = 0xFFFFFFFFu;
    answer.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    answer.BackupBatteryFlag = 0xFF;
    answer.BackupBatteryLifeTime = answer.BackupBatteryFullLifeTime = 0xFFFFFFFFu;
    const DWORD filled = std::min<DWORD>(length, sizeof answer);
    // A shorter length gets a prefix: 3 bytes reach just through BatteryLifePercent at offset 2,
    // while 100 is cut to 56.
    std::memcpy(status, &answer, filled);
    return filled;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status)
        return;
    MEMORYSTATUS answer{};
    answer.dwLength = sizeof answer;
    answer.dwTotalPhys = device_value(MEMORY_PHYS_TOTAL_VALUE, DEFAULT_PHYS_TOTAL);
    // Capping at the total keeps the subtraction for the load from wrapping below zero.
    answer.dwAvailPhys = std::min(device_value(MEMORY_PHYS_AVAIL_VALUE, DEFAULT_PHYS_AVAIL), answer.dwTotalPhys);
    answer.dwTotalVirtual = device_value(MEMORY_VIRTUAL_TOTAL_VALUE, DEFAULT_VIRTUAL_TOTAL);
    answer.dwAvailVirtual =
        std::min(device_value(MEMORY_VIRTUAL_AVAIL_VALUE, DEFAULT_VIRTUAL_AVAIL), answer.dwTotalVirtual);
    // With a total of 0 the load stays 0, avoiding a division by zero. The product is 64-bit
    // because 100 times more than 42,949,672 used bytes overflows a DWORD; 32 MB used of 64 MB
    // gives 50.
    if (answer.dwTotalPhys)
        answer.dwMemoryLoad = static_cast<DWORD>(
            (static_cast<ULONGLONG>(answer.dwTotalPhys - answer.dwAvailPhys) * 100) / answer.dwTotalPhys);
    *status = answer;
}
