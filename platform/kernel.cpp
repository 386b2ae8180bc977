// Last error, ticks, critical sections, interlocked counts, waits, handles and COM start-up.
#include "platform/kernel.h"

#include <poll.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/handle_table.h"

namespace {

thread_local DWORD t_last_error = ERROR_SUCCESS;

std::uint64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

std::recursive_mutex* host_lock(CRITICAL_SECTION* section) { return static_cast<std::recursive_mutex*>(section->lock); }

// Objects without a descriptor are polled this often while a wait goes on.
constexpr int POLL_SLICE_MS = 5;

DWORD fail_wait(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}

using Objects = std::vector<std::shared_ptr<KernelObject>>;

// The first signalled object, taken: WAIT_OBJECT_0 + i (or WAIT_ABANDONED_0 + i), else
// WAIT_TIMEOUT, or WAIT_FAILED for an object that cannot be waited on.
DWORD take_any(const Objects& objects) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const DWORD state = objects[i]->try_wait();
        if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED)
            return state + static_cast<DWORD>(i);
        if (state == WAIT_FAILED)
            return WAIT_FAILED;
    }
    return WAIT_TIMEOUT;
}

// Every object taken once all are signalled, else none: WAIT_TIMEOUT (another waiter was first
// to one of them) or WAIT_FAILED.
DWORD take_all(const Objects& objects) {
    if (!std::all_of(objects.begin(), objects.end(), [](const auto& object) { return object->signalled(); }))
        return WAIT_TIMEOUT;
    std::vector<DWORD> taken;
    for (const auto& object : objects) {
        const DWORD state = object->try_wait();
        if (state != WAIT_OBJECT_0 && state != WAIT_ABANDONED) {
            for (std::size_t i = taken.size(); i-- > 0;)
                objects[i]->give_back(taken[i]);
            return state == WAIT_FAILED ? WAIT_FAILED : WAIT_TIMEOUT;
        }
        taken.push_back(state);
    }
    return std::find(taken.begin(), taken.end(), WAIT_ABANDONED) != taken.end() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
}

// Waits until an object may have become signalled, at most left ms (-1: no limit): on the
// objects' descriptors, in short slices where some object can only be polled.
void sleep_until_signalled(const Objects& objects, bool wait_all, int left) {
    std::vector<pollfd> descriptors;
    bool polled_only = false;
    for (const auto& object : objects) {
        const int fd = object->wait_descriptor();
        if (fd >= 0)
            descriptors.push_back(pollfd{fd, static_cast<short>(object->waits_for_writable() ? POLLOUT : POLLIN), 0});
        else
            polled_only = true;
    }
    int slice = left;
    if (polled_only || wait_all)
        slice = slice < 0 ? POLL_SLICE_MS : std::min(slice, POLL_SLICE_MS);
    // Waiting for all: one signalled descriptor would wake poll at once, so sleep instead.
    if (descriptors.empty() || wait_all)
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    else
        poll(descriptors.data(), descriptors.size(), slice);
}

}  // namespace

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD error) { t_last_error = error; }

DWORD GetTickCount() { return static_cast<DWORD>(monotonic_ms()); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec delay{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {}
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    section->lock = new std::recursive_mutex;
    section->owner_thread = 0;
    section->recursion = 0;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete host_lock(section);
    section->lock = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    host_lock(section)->lock();
    section->owner_thread = GetCurrentThreadId();
    ++section->recursion;
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    if (!host_lock(section)->try_lock())
        return FALSE;
    section->owner_thread = GetCurrentThreadId();
    ++section->recursion;
    return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    if (--section->recursion == 0)
        section->owner_thread = 0;
    host_lock(section)->unlock();
}

LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return fail_wait(ERROR_INVALID_PARAMETER);
    Objects objects;
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<KernelObject> object = handle_get(handles[i]);
        if (!object)
            return fail_wait(ERROR_INVALID_HANDLE);
        objects.push_back(std::move(object));
    }
    const std::uint64_t start = monotonic_ms();
    for (;;) {
        const DWORD result = wait_all ? take_all(objects) : take_any(objects);
        if (result != WAIT_TIMEOUT)
            return result == WAIT_FAILED ? fail_wait(ERROR_INVALID_HANDLE) : result;
        const std::uint64_t elapsed = monotonic_ms() - start;
        if (milliseconds != INFINITE && elapsed >= milliseconds)
            return WAIT_TIMEOUT;
        const int left = milliseconds == INFINITE
                             ? -1
                             : static_cast<int>(std::min<std::uint64_t>(milliseconds - elapsed, 0x7FFFFFFF));
        sleep_until_signalled(objects, wait_all != FALSE, left);
    }
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == GetCurrentProcess())
        return TRUE;
    if (!handle_remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HRESULT CoInitializeEx(LPVOID, DWORD) { return S_OK; }

void CoUninitialize() {}

LPVOID CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
