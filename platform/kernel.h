#pragma once
// Kernel services of the stand-in: last error, ticks and sleep, critical sections, interlocked
// counts, named mutexes, processes, waits, modules, COM start-up, and system time.
// Every kernel handle (process, mutex, message queue, file) is closed by CloseHandle.
#include "platform/types.h"

// Last error, kept per thread.
DWORD GetLastError();
void SetLastError(DWORD error);

// Milliseconds since the host started, 32-bit, wrapping after about 49.7 days.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// Recursive for the owning thread. The record only carries a pointer to the host lock.
struct CRITICAL_SECTION {
    void* lock;
    DWORD owner_thread;
    LONG recursion;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// Each returns the new value, except Exchange and CompareExchange, which return the old one.
LONG InterlockedIncrement(LONG volatile* target);
LONG InterlockedDecrement(LONG volatile* target);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);

// Wait results.
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Process handles are signalled when the process has ended; message-queue handles while a
// message can be read; mutex handles while the mutex is free (a successful wait takes it).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// Named mutexes are shared by every process of the device; a mutex whose owner ended without
// releasing it is handed to the next waiter with WAIT_ABANDONED. Recursive for the owner thread.
// GetLastError is ERROR_ALREADY_EXISTS after creating a named mutex that was open already.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Processes.
struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001F0FFF;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;

// Starts the device program application (a device path; when null, the first word of
// command_line, which is then the rest of the line). The child gets the command line as its one
// argument (UTF-8) and this device's root in ORVANE_DEVICE_ROOT. hThread is a handle that is
// signalled with the process. The other parameters are accepted and ignored.
BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD creation_flags,
                    LPVOID environment, LPCWSTR current_directory, STARTUPINFOW* startup_info,
                    PROCESS_INFORMATION* process_information);
// STILL_ACTIVE while the process runs. A process that was not started by this one reads 0 once
// it has ended.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
// On GetCurrentProcess() the process ends at once with exit_code, running no destructors.
BOOL TerminateProcess(HANDLE process, UINT exit_code);
// A pseudo handle that stands for the calling process; CloseHandle on it does nothing.
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
HANDLE OpenProcess(DWORD access, BOOL inherit_handle, DWORD process_id);
DWORD GetProcessId(HANDLE process);

// Modules. A bare module name (no separator) is looked for in \Windows; other names are device
// paths. Module 0 (and GetModuleHandleW(nullptr)) is the program itself. A procedure name below
// 0x10000 is an ordinal (see platform/module_abi.h); a loaded module is handed the process's
// platform first.
// A generic procedure pointer: cast it to the procedure's own type.
using FARPROC = void (*)();
HMODULE LoadLibraryW(LPCWSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
// The module's device path. For module 0 the program's own path; for a process handle the path
// of that process's program when it lies on the device. Returns the number of characters copied
// without the terminating zero, or size when the path (and its zero) does not fit, with
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// COM start-up has nothing to do on this device; the calls answer success.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize();
LPVOID CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(LPVOID block);

// System time: FILETIME counts 100 ns since 1601-01-01 UTC; local time follows the host's zone.
// ORVANE_CLOCK="YYYY-MM-DD HH:MM[:SS]" stops both at that local time (tick counts run on);
// else ORVANE_CLOCK_OFFSET=<seconds> runs them that far ahead of the host's clock (behind when
// negative).
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time);
BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time);
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_file_time);
BOOL LocalFileTimeToFileTime(const FILETIME* local_file_time, FILETIME* file_time);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
