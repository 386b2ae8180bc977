// "aygshell.dll": the sound of the phone's events. The device keeps one sound type for all
// events (0 on, 2 vibrate, 3 none).
#include "device/modules/attached_platform.h"
#include "platform/phone/phone_api.h"

ORV_MODULE_ATTACH

ORV_EXPORT HRESULT SndGetSound(DWORD event, SNDFILEINFO* info) {
    if (!info || event != SND_EVENT_ALL || !device_module::attached())
        return E_INVALIDARG;
    info->sstType = device_module::device_dword(SOUND_TYPE_VALUE, SND_SOUNDTYPE_ON);
    return S_OK;
}

ORV_EXPORT HRESULT SndSetSound(DWORD event, const SNDFILEINFO* info, BOOL) {
    if (!info || event != SND_EVENT_ALL)
        return E_INVALIDARG;
    switch (info->sstType) {
    case SND_SOUNDTYPE_ON:
    case SND_SOUNDTYPE_VIBRATE:
    case SND_SOUNDTYPE_NONE: return device_module::set_device_dword(SOUND_TYPE_VALUE, info->sstType) ? S_OK : E_FAIL;
    default: return E_INVALIDARG;  // sound files are not kept on this device
    }
}
