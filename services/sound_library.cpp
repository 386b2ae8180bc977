/*
 * Keeps one system library loaded and holds two procedures looked up in it, which stay usable only
 * while the module is loaded. Callers fetch them through the shared object at each use and test
 * them for null.
 */
#include "services/sound_library.h"

#include "foundation/paths.h"
#include "platform/kernel.h"

namespace {

template <class Procedure>
Procedure procedure(HMODULE module, const char* name) {
    return reinterpret_cast<Procedure>(GetProcAddress(module, name));
}

}  // namespace

SoundLibrary::SoundLibrary() { load(); }

SoundLibrary::~SoundLibrary() { release(); }

void SoundLibrary::reload() {
    // Releasing first clears both pointers, so a failed load leaves them null rather than aimed at
    // the old module.
    release();
    load();
}

void SoundLibrary::load() {
    module_ = load_library(u"aygshell.dll");
    if (!module_)
        return;
    set_ = procedure<SndSetSoundProc>(module_, "SndSetSound");
    get_ = procedure<SndGetSoundProc>(module_, "SndGetSound");
}

void SoundLibrary::release() {
    get_ = nullptr;
    set_ = nullptr;
    free_module(module_);
}

// The library is loaded at the first call; later calls return the same object.
SoundLibrary& sound_library() {
    // Released by the static destruction at exit, after everything the program built in main.
    static SoundLibrary library;
    return library;
}
