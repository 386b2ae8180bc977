#pragma once
// The two sound functions of "aygshell.dll". The program's start-up loads them (its first call of
// sound_library(), before the entry function runs) and they are released when it exits. Either
// is null when the library or its export is missing.
#include "platform/phone/phone_api.h"

class SoundLibrary {
public:
    SoundLibrary();
    ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    SndGetSoundProc get_sound() const { return get_; }
    SndSetSoundProc set_sound() const { return set_; }
    // Releases the library and loads it again from the current device (tests that change it).
    void reload();

private:
    void load();
    void release();

    HMODULE module_ = 0;
    SndGetSoundProc get_ = nullptr;
    SndSetSoundProc set_ = nullptr;
};

SoundLibrary& sound_library();
