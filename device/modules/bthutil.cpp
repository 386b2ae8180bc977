// "BTHUTIL.dll": the Bluetooth radio's mode, exported by ordinal 2 (0 off, 1 on, 2 discoverable).
#include "device/modules/attached_platform.h"
#include "platform/phone/phone_api.h"

ORV_MODULE_ATTACH

ORV_EXPORT int orv_ordinal_2(DWORD* mode) {
    if (!mode || !device_module::attached())
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    *mode = device_module::device_dword(BLUETOOTH_MODE_VALUE, BTH_POWER_OFF);
    return static_cast<int>(ERROR_SUCCESS);
}
