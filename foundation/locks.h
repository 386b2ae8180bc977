#pragma once
// The program's only locks and atomic counters, plus the tick counter and small clean-up helpers.
#include <memory>

#include "platform/types.h"

struct CRITICAL_SECTION;

// Recursive for its owning thread.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter();
    void leave();

private:
    std::unique_ptr<CRITICAL_SECTION> section_;
};

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section) : section_(section) { section_.enter(); }
    ~ScopedLock() { section_.leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& section_;
};

// Both return the new value.
LONG atomic_increment(LONG& counter);
LONG atomic_decrement(LONG& counter);

// Milliseconds since the system started; wraps after about 49.7 days.
DWORD tick_count();
void read_tick_count(DWORD& out);

void co_uninitialize();

// Frees a temporary array and leaves the holder empty.
template <class T>
void delete_buffer(std::unique_ptr<T[]>& buffer) {
    buffer.reset();
}
