// "phone.dll": places a call by starting the dialler "\Windows\cprog.exe" with the number.
#include <string>

#include "device/modules/attached_platform.h"
#include "platform/phone/phone_api.h"

ORV_MODULE_ATTACH

ORV_EXPORT LONG PhoneMakeCall(PHONEMAKECALLINFO* info) {
    // The size must match exactly, and the attached test has to pass before create_process is
    // called through the table.
    if (!info || info->cbSize != PHONEMAKECALLINFO_SIZE || !info->pszDestAddress || !device_module::attached())
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    // A copy of its own, since process creation takes a writable command line.
    std::u16string line = info->pszDestAddress;
    PROCESS_INFORMATION process{};
    if (!device_module::g_platform.create_process(u"\\Windows\\cprog.exe", line.data(), nullptr, nullptr, FALSE, 0,
                                                  nullptr, nullptr, nullptr, &process))
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // Closing the handles does not end the dialler; kept open, two would leak with each call.
    device_module::g_platform.close_handle(process.hThread);
    device_module::g_platform.close_handle(process.hProcess);
    return 0;
}
