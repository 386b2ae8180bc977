#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/handle_table.h"
#include "platform/host_locks.h"
#include "platform/utf8.h"
#include "tests/platform/child_process.h"
#include "tests/support/temp_device.h"

namespace {

TEST(CriticalSection, RecursiveForItsOwnerAndExclusiveForOthers) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);  // the owner may enter again
    // Starts as true, so the first EXPECT_FALSE can only pass if the thread really ran and was
    // refused.
    bool other_entered = true;
    // The attempt needs another thread, since the owner's own would succeed by recursion. Joining
    // first makes the result safe to read.
    std::thread([&] { other_entered = TryEnterCriticalSection(&section) != FALSE; }).join();
    EXPECT_FALSE(other_entered);
    // Two enters need two leaves: after this one the count is still one, and others stay locked
    // out.
    LeaveCriticalSection(&section);
    std::thread([&] { other_entered = TryEnterCriticalSection(&section) != FALSE; }).join();
    EXPECT_FALSE(other_entered);
    LeaveCriticalSection(&section);
    std::thread([&] {
        other_entered = TryEnterCriticalSection(&section) != FALSE;
        // Only the thread that entered may leave, so it does so here, before the section is
        // deleted below.
        if (other_entered)
            LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(other_entered);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, CountsFromManyThreads) {
    LONG counter = 0;
    std::vector<std::thread> threads;
    // Each round adds two and takes one away, so 8 threads with 10000 rounds end at 80000. A
    // single lost update would change the sum.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                InterlockedIncrement(&counter);
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
    // Increment returns the new value, while the exchange calls return the old one. The compare
    // exchange takes the new value before the expected one: with 4 expected and 5 stored it
    // changes nothing, with 5 expected it stores 9.
    EXPECT_EQ(InterlockedIncrement(&counter), 80001);
    EXPECT_EQ(InterlockedExchange(&counter, 5), 80001);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 4), 5);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 5), 5);
    EXPECT_EQ(counter, 9);
    EXPECT_EQ(InterlockedExchangeAdd(&counter, 3), 9);
    EXPECT_EQ(counter, 12);
}

TEST(Ticks, SleepAdvancesTheTickCount) {
    const DWORD start = GetTickCount();
    Sleep(30);
    // The unsigned difference stays right even if the tick count wraps between the readings. One
    // millisecond of slack allows for rounding to whole ticks.
    EXPECT_GE(GetTickCount() - start, 29u);
}

TEST(Processes, CommandLineIsOneArgumentAndTheDeviceIsInherited) {
    TempDevice device;
    install_child(device);
    // The double blank, the quotes and the non-ASCII letter must arrive unchanged. Splitting the
    // line at blanks or stripping its quotes would alter both the count and the text that the
    // child writes down.
    EXPECT_EQ(run_child("args  two words \"quoted\" ü"), 0);
    EXPECT_EQ(device.read_file(u"\\Temp\\args.txt"), "2\nargs  two words \"quoted\" ü\n" + device.root() + "\n");
    EXPECT_EQ(run_child("module"), 0);
    EXPECT_EQ(device.read_file(u"\\Temp\\module.txt"), "\\Windows\\platform_child.exe");
}

TEST(Processes, ALinkedProgramKnowsItsDevicePath) {
    TempDevice device;
    install_child(device);
    // The program's file lies outside the device and only a link to it lies inside. The child must
    // still report the link's device path, spelled as the link is, although it is started by a
    // lower-case name.
    std::filesystem::create_symlink(ORV_PLATFORM_CHILD, device.host_path(u"\\Windows\\Tmail.exe"));
    // CreateProcessW takes the command line as a writable buffer, so it is a string of its own and
    // not a literal.
    std::u16string line = u"module";
    PROCESS_INFORMATION information{};
    ASSERT_TRUE(CreateProcessW(u"\\windows\\tmail.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &information));
    EXPECT_EQ(WaitForSingleObject(information.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(information.hProcess);
    CloseHandle(information.hThread);
    EXPECT_EQ(device.read_file(u"\\Temp\\module.txt"), "\\Windows\\Tmail.exe");
}

TEST(Processes, HandleSignalsTheEndAndHoldsTheExitCode) {
    TempDevice device;
    install_child(device);
    // The child has to live long enough for the next three checks to find it still running.
    const HANDLE process = start_child("sleep 300");
    ASSERT_NE(process, 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A timeout of zero only polls: it reports the state without blocking.
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(process));
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_FAILED);
    EXPECT_EQ(run_child("exit 7"), 7);
}

TEST(Processes, TerminateEndsAnotherProcessWithTheGivenCode) {
    TempDevice device;
    install_child(device);
    // The child would sleep far longer than the 20 seconds waited below, so the handle can only be
    // signalled in time by the termination.
    const HANDLE process = start_child("sleep 60000");
    ASSERT_NE(process, 0u);
    EXPECT_TRUE(TerminateProcess(process, 33));
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(code, 33u);
    CloseHandle(process);
}

// Whether the process has ended without being reaped by its parent (a zombie).
bool is_zombie(DWORD pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'Z';
}

// Polls until the process is no zombie; false after the time-out.
bool reaped_within(DWORD pid, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (is_zombie(pid)) {
        if (GetTickCount() - start > timeout_ms)
            return false;
        Sleep(5);
    }
    return true;
}

TEST(Processes, AnEndedChildIsReapedAtOnceAndItsHandleKeepsTheExitCode) {
    TempDevice device;
    install_child(device);
    struct Case {
        const char* command_line;
        bool terminate;
        DWORD code;
    };
    for (const Case& c : {Case{"exit 6", false, 6}, Case{"sleep 60000", true, 33}}) {
        const HANDLE process = start_child(c.command_line);
        ASSERT_NE(process, 0u) << c.command_line;
        const DWORD pid = GetProcessId(process);
        if (c.terminate) {
            EXPECT_TRUE(TerminateProcess(process, c.code));
        }
        ASSERT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0) << c.command_line;
        // Nobody asks for the exit code: the child is reaped all the same.
        EXPECT_TRUE(reaped_within(pid, 20000)) << c.command_line << " stays a zombie";
        EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << c.command_line;
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &code));
        EXPECT_EQ(code, c.code) << c.command_line;
        EXPECT_FALSE(TerminateProcess(process, 1)) << "an ended process cannot be ended again";
        CloseHandle(process);
    }
    // A child whose handles were closed at once is reaped as well, without a later start.
    std::u16string line = u"exit 0";
    PROCESS_INFORMATION information{};
    ASSERT_TRUE(CreateProcessW(CHILD_PATH, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                               &information));
    const HANDLE watch = OpenProcess(SYNCHRONIZE, FALSE, information.dwProcessId);
    CloseHandle(information.hThread);
    CloseHandle(information.hProcess);
    ASSERT_EQ(WaitForSingleObject(watch, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(reaped_within(information.dwProcessId, 20000)) << "a child with no handle stays a zombie";
    CloseHandle(watch);
}

TEST(Processes, TerminatingTheOwnProcessRunsNoDestructor) {
    TempDevice device;
    install_child(device);
    EXPECT_EQ(run_child("terminate 9"), 9);
    // The file is the trace a destructor in the child would leave, so its absence shows that the
    // process ended without unwinding.
    EXPECT_FALSE(std::filesystem::exists(device.host_path(u"\\Temp\\destroyed")));
}

TEST(Processes, StartFailures) {
    TempDevice device;
    std::u16string line = u"x";
    PROCESS_INFORMATION information{};
    EXPECT_FALSE(CreateProcessW(u"\\Windows\\missing.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &information));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // This file exists but can't be run. Only the refusal is checked here, not which error it
    // sets.
    device.write_file(u"\\Windows\\text.exe", "not a program");
    EXPECT_FALSE(CreateProcessW(u"\\Windows\\text.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &information));
}

TEST(Processes, ApplicationNameMayComeFromTheCommandLine) {
    TempDevice device;
    install_child(device);
    // Without an application name the first word of the line, here in quotes, names the program.
    // The rest, "exit 5", is left as its arguments, which the exit code of 5 confirms.
    std::u16string line = u"\"\\Windows\\platform_child.exe\" exit 5";
    PROCESS_INFORMATION information{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information));
    // The thread handle is signalled at the end of the process too, and the exit code is then read
    // through the process handle.
    EXPECT_EQ(WaitForSingleObject(information.hThread, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(information.hProcess, &code);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(GetProcessId(information.hProcess), information.dwProcessId);
    CloseHandle(information.hThread);
    CloseHandle(information.hProcess);
}

TEST(Processes, OpenProcessWatchesAnyProcess) {
    TempDevice device;
    install_child(device);
    const HANDLE started = start_child("sleep 200");
    // Gives a second handle to the same process, found by its id. Each handle is closed on its own
    // below.
    const HANDLE opened = OpenProcess(SYNCHRONIZE, FALSE, GetProcessId(started));
    ASSERT_NE(opened, 0u);
    char16_t path[64];
    // A process handle is accepted where a module is expected and gives the path of that process's
    // program. The length leaves out the terminator.
    const DWORD length = GetModuleFileNameW(opened, path, 64);
    EXPECT_EQ(std::u16string(path, length), CHILD_PATH);
    EXPECT_EQ(WaitForSingleObject(opened, 20000), WAIT_OBJECT_0);
    CloseHandle(opened);
    CloseHandle(started);
}

// Follows one mutex through two processes: held by the child, taken here twice, then given back
// until the child can take it.
TEST(NamedMutex, HoldsASecondProcessUntilReleased) {
    TempDevice device;
    install_child(device);
    const HANDLE holder = start_child("mutex-hold FacetorClass_Brisavel 400 release");
    // The child writes this file once it owns the mutex. Without the wait this process could
    // create and take the mutex first, and the checks below would fail.
    ASSERT_TRUE(wait_for_file(device, u"\\Temp\\owned"));
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"FacetorClass_Brisavel");
    ASSERT_NE(mutex, 0u);
    // Creating a mutex whose name is in use still gives a valid handle; only the last error tells
    // that it existed.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(mutex, 20000), WAIT_OBJECT_0);  // released after 400 ms
    EXPECT_EQ(run_child("mutex-try FacetorClass_Brisavel"), 1);   // now we hold it
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);      // recursive for the owner
    // The mutex was taken twice, so it needs two releases. The third finds no ownership left and
    // fails.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(run_child("mutex-try FacetorClass_Brisavel"), 0);
    // Lets the child finish before the device, declared first and so destroyed last, goes away.
    WaitForSingleObject(holder, 20000);
    CloseHandle(holder);
    CloseHandle(mutex);
}

TEST(NamedMutex, IsAbandonedWhenItsOwnerEnds) {
    TempDevice device;
    install_child(device);
    const HANDLE holder = start_child("mutex-hold Orvane_Test 300 keep");
    ASSERT_TRUE(wait_for_file(device, u"\\Temp\\owned"));
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Orvane_Test");
    // The abandoned answer still hands over ownership, which is why the release that follows is
    // due.
    EXPECT_EQ(WaitForSingleObject(mutex, 20000), WAIT_ABANDONED);
    ReleaseMutex(mutex);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // a clean release is not abandoned
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    CloseHandle(holder);
}

// What a lock file holds when nobody owns the mutex decides how the next take ends: an owner's
// process id is left only by an owner that ended without releasing.
TEST(NamedMutex, TheLockFileTellsAbandonment) {
    TempDevice device;
    // The content of a lock file before the take, and the answer that the first wait must give.
    struct Case {
        std::string content;
        DWORD taken;
    } cases[] = {
        {"", WAIT_OBJECT_0},               // never owned
        {"-     12345\n", WAIT_OBJECT_0},  // released
        {"     12345\n", WAIT_ABANDONED},  // its owner ended owning it
        {"4242\n", WAIT_ABANDONED},        // the same, as older builds wrote it
    };
    // Builds the path the mutex itself will use, so the file can be planted before the mutex is
    // created.
    const std::string path = device_system_subdir("locks") + "/" + lock_file_name(u"Orvane_Marked");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        {
            // The inner block closes the file, and so writes it out, before the mutex reads it.
            // Truncating removes what the row before left.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << c.content;
        }
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Orvane_Marked");
        EXPECT_EQ(WaitForSingleObject(mutex, 0), c.taken);
        EXPECT_TRUE(ReleaseMutex(mutex));
        CloseHandle(mutex);
        // A clean release leaves it free for the next owner, whatever it held before.
        const HANDLE again = CreateMutexW(nullptr, FALSE, u"Orvane_Marked");
        EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
        ReleaseMutex(again);
        CloseHandle(again);
    }
}

TEST(NamedMutex, ThreadsOfOneProcessExcludeEachOther) {
    TempDevice device;
    // TRUE makes the creating thread the owner at once, without a wait.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Orvane_Threads");
    DWORD other = WAIT_FAILED;
    std::thread([&] { other = WaitForSingleObject(mutex, 50); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    ReleaseMutex(mutex);
    // Ownership belongs to a thread, not to the process, so the thread that takes the mutex has to
    // release it before it ends.
    std::thread([&] {
        other = WaitForSingleObject(mutex, 50);
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(Waits, BadHandlesAndCounts) {
    const HANDLE none = 0x12345;
    EXPECT_EQ(WaitForSingleObject(none, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The handle is bad as well, but the count of zero is what gets reported: the error is the
    // invalid parameter, not the invalid handle.
    EXPECT_EQ(WaitForMultipleObjects(0, &none, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// An object that looks free but that another waiter takes first (or one that cannot be taken).
class RefusingObject : public KernelObject {
public:
    explicit RefusingObject(DWORD answer) : answer_(answer) {}
    // Gives the fixed answer when the object is to be taken, though signalled() says it is free. A
    // wait for all therefore gets past the look at the states and fails only at the take.
    DWORD try_wait() override { return answer_; }
    bool signalled() const override { return true; }

private:
    DWORD answer_;
};

// Waiting for all takes all or none: a mutex taken before a refusal is given back as it was.
TEST(Waits, WaitForAllTakesAllOrNone) {
    TempDevice device;
    install_child(device);
    ASSERT_EQ(run_child("mutex-hold Orvane_Left 0 keep"), 0);  // ends owning it: abandoned
    // A mutex without a name, free at the start, which shows whether a plain take is undone.
    const HANDLE plain = CreateMutexW(nullptr, FALSE, nullptr);
    const HANDLE abandoned = CreateMutexW(nullptr, FALSE, u"Orvane_Left");
    struct Case {
        DWORD refusal;
        DWORD result;
    } cases[] = {{WAIT_TIMEOUT, WAIT_TIMEOUT}, {WAIT_FAILED, WAIT_FAILED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const HANDLE refusing = handle_add(std::make_shared<RefusingObject>(c.refusal));
        // The refusing object stands last, so a take in array order already has both mutexes when
        // it is refused.
        const HANDLE handles[] = {plain, abandoned, refusing};
        EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 0), c.result);
        EXPECT_FALSE(ReleaseMutex(plain));  // not taken
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
        DWORD other = WAIT_FAILED;
        // A second thread checks that the mutex is free. On this thread a leftover take would go
        // unseen, because the owner can always take it again.
        std::thread([&] {
            other = WaitForSingleObject(plain, 0);
            ReleaseMutex(plain);
        }).join();
        EXPECT_EQ(other, WAIT_OBJECT_0);
        CloseHandle(refusing);
    }
    // The abandoned mark must outlive both refused rounds. Had the undo been an ordinary release,
    // this wait would answer WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(abandoned, 0), WAIT_ABANDONED);  // still abandoned
    ReleaseMutex(abandoned);
    CloseHandle(abandoned);
    CloseHandle(plain);
}

TEST(Modules, BareNamesResolveInTheWindowsFolder) {
    TempDevice device;
    install_child(device);
    const HMODULE module = LoadLibraryW(u"SAMPLE.dll");
    ASSERT_NE(module, 0u);
    // The full path in other case must find the module already loaded, giving the same handle and
    // not a second copy.
    EXPECT_EQ(LoadLibraryW(u"\\Windows\\sample.dll"), module);  // loaded once, counted twice
    const auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "platform_module_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_NE(GetProcAddressW(module, u"platform_module_answer"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "missing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    char16_t path[64];
    const DWORD length = GetModuleFileNameW(module, path, 64);
    EXPECT_EQ(std::u16string(path, length), u"\\Windows\\SAMPLE.dll");
    EXPECT_EQ(GetModuleHandleW(u"sample.dll"), module);
    // Two loads need two frees, and the third fails because the module is no longer loaded. The
    // lookup by GetModuleHandleW above adds no count.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(LoadLibraryW(u"missing.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Modules, OwnModulePathAndTruncation) {
    TempDevice device;
    device_set_module_path(u"\\Program Files\\Brisavel\\Brisavel.exe");
    char16_t path[1024];
    const DWORD length = GetModuleFileNameW(0, path, 1024);
    EXPECT_EQ(std::u16string(path, length), u"\\Program Files\\Brisavel\\Brisavel.exe");
    // The handle of the own program and a zero handle must name the same path.
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), path, 1024), length);
    char16_t small[8];
    // A path that doesn't fit is cut, not refused: 8 is the full buffer size, made of the seven
    // characters "\Progra" and the terminator.
    EXPECT_EQ(GetModuleFileNameW(0, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[7], 0);
    // Replaces the path set above, so that it doesn't linger into the tests that follow.
    device_set_module_path(u"");
}

// The initializers run year, month, weekday, day, hour, minute, second, milliseconds. The weekday
// goes in as 0 and is ignored, then comes back worked out. The rows cover the first day of
// FILETIME, a leap day, and 30827, the last year a SYSTEMTIME allows.
TEST(SystemTime, ConversionsRoundTrip) {
    struct Case {
        SYSTEMTIME time;
        WORD weekday;  // 0 = Sunday
    } cases[] = {
        {{1601, 1, 0, 1, 0, 0, 0, 0}, 1},         {{2006, 1, 0, 1, 12, 34, 56, 789}, 0},
        {{2008, 2, 0, 29, 23, 59, 59, 999}, 5},   {{2026, 12, 0, 26, 3, 0, 0, 0}, 6},
        {{30827, 12, 0, 31, 23, 59, 59, 999}, 5},
    };
    for (const Case& c : cases) {
        FILETIME file{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &file)) << c.time.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.weekday) << c.time.wYear;
    }
    // In order: 29 February of a common year, month 13, a day before the 1601 epoch, hour 24 and
    // day 0.
    const SYSTEMTIME bad[] = {
        {2007, 2, 0, 29, 0, 0, 0, 0}, {2006, 13, 0, 1, 0, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0},
        {2006, 1, 0, 1, 24, 0, 0, 0}, {2006, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const SYSTEMTIME& time : bad) {
        FILETIME file{};
        EXPECT_FALSE(SystemTimeToFileTime(&time, &file)) << time.wYear << "-" << time.wMonth << "-" << time.wDay;
    }
    // The low half comes first in a FILETIME. Together the halves are 116444736000000000, that is
    // 11644473600 seconds in units of 100 ns.
    const FILETIME epoch{0xD53E8000u, 0x019DB1DEu};  // 1970-01-01
    SYSTEMTIME unix_epoch{};
    FileTimeToSystemTime(&epoch, &unix_epoch);
    EXPECT_EQ(unix_epoch.wYear, 1970);
    EXPECT_EQ(unix_epoch.wDayOfWeek, 4);
}

TEST(SystemTime, LocalTimeIsTheSystemTimeShiftedByTheZone) {
    SYSTEMTIME system{};
    SYSTEMTIME local{};
    GetSystemTime(&system);
    GetLocalTime(&local);
    FILETIME utc{};
    FILETIME local_file{};
    SystemTimeToFileTime(&system, &utc);
    SystemTimeToFileTime(&local, &local_file);
    FILETIME shifted{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &shifted));
    const auto ticks = [](const FILETIME& t) {
        return static_cast<LONGLONG>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    // Ten seconds cover the gap between the two readings, yet are far less than a zone's offset,
    // so a missing or reversed shift shows wherever the host isn't on UTC.
    EXPECT_LT(std::llabs(ticks(shifted) - ticks(local_file)), 10LL * 10000000);  // read moments apart
    FILETIME back{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&shifted, &back));
    // Both directions must use the same offset, so the way back is exact to the tick.
    EXPECT_EQ(CompareFileTime(&back, &utc), 0);
}

}  // namespace
