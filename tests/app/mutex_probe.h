/*
 * Tries a named mutex from a short-lived second thread, because a mutex lets the thread that owns
 * it in again and a try from the caller would prove nothing.
 */
#pragma once
// Whether another thread could take a named mutex right now.
#include <string>
#include <thread>

#include "platform/kernel.h"

inline bool mutex_free_for_others(const std::u16string& name) {
    bool free = false;
    std::thread other([&] {
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        const DWORD result = WaitForSingleObject(mutex, 0);
        // An abandoned mutex has been granted as well, so it counts as free and must be released.
        free = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
        if (free)
            ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    return free;
}
