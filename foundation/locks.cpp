/*
 * Forwards to the system's critical sections, interlocked counters, tick counter and COM shutdown.
 */
#include "foundation/locks.h"

#include "platform/kernel.h"

CriticalSection::CriticalSection() : section_(std::make_unique<CRITICAL_SECTION>()) {
    InitializeCriticalSection(section_.get());
}

// Defined here because unique_ptr needs the complete CRITICAL_SECTION to free it, and the header
// only declares that type.
CriticalSection::~CriticalSection() { DeleteCriticalSection(section_.get()); }

void CriticalSection::enter() { EnterCriticalSection(section_.get()); }

void CriticalSection::leave() { LeaveCriticalSection(section_.get()); }

LONG atomic_increment(LONG& counter) { return InterlockedIncrement(&counter); }

LONG atomic_decrement(LONG& counter) { return InterlockedDecrement(&counter); }

DWORD tick_count() { return GetTickCount(); }

void read_tick_count(DWORD& out) { out = GetTickCount(); }

void co_uninitialize() { CoUninitialize(); }
