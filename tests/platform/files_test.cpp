/*
 * Exercises the Win32-style file calls against a temporary device: opening, reading, seeking,
 * sharing, searching, moving and file times. Device paths go to the platform calls, while the
 * device object and std::filesystem set up or inspect the same files from the host side, so a
 * result is not judged by the calls under test alone. Many checks read GetLastError directly after
 * the call they concern, since a later call may replace it. The cross-process test also needs the
 * child program installed before it is started.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/utf8.h"
#include "tests/platform/child_process.h"
#include "tests/support/temp_device.h"

namespace {

// Exposes just the arguments the tests vary; the rest stay fixed.
HANDLE open_file(const char16_t* path, DWORD access, DWORD share, DWORD creation) {
    return CreateFileW(path, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, 0);
}

// Reads once from the handle's current position, at most 256 bytes, and trims the buffer to the
// count received. At the end of the file this gives an empty string.
std::string read_all(HANDLE file) {
    std::string text(256, '\0');
    DWORD got = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    text.resize(got);
    return text;
}

// Each case fixes whether the file exists, then checks the handle, the last error and the content
// left behind. An empty expected content stands for an emptied file as well as a missing one.
TEST(Files, CreationModes) {
    TempDevice device;
    struct Case {
        const char* name;
        bool exists_before;
        DWORD creation;
        bool opens;
        DWORD error;
        std::string content_after;
    } cases[] = {
        {"create new on missing", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"create new on existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {"create always empties", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing keeps", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {"open existing on missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, ""},
        {"open always keeps", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {"open always creates", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"truncate existing empties", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
        {"truncate existing on missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, so that exists_before alone decides the starting
        // state.
        std::filesystem::remove(device.host_path(u"\\Temp\\f.txt"));
        if (c.exists_before)
            device.write_file(u"\\temp\\f.txt", "old");
        // The file is written, opened and read back under three spellings, which must all reach
        // the same file.
        const HANDLE file = open_file(u"\\TEMP\\F.TXT", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, c.creation);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        // The error is checked after successful opens too: CREATE_ALWAYS and OPEN_ALWAYS return a
        // valid handle and still report ERROR_ALREADY_EXISTS when the file was there. It has to be
        // read before CloseHandle can change it.
        EXPECT_EQ(GetLastError(), c.error);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        EXPECT_EQ(device.read_file(u"\\Temp\\f.txt"), c.content_after);
    }
    // A missing folder is reported as a missing path, unlike the missing file in the cases above.
    EXPECT_EQ(open_file(u"\\Missing\\f.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// One handle has one position, moved by reads, writes and seeks alike. Writing 11 bytes leaves it
// at 11, and the seeks below start from there.
TEST(Files, ReadWriteSeekShareOnePosition) {
    TempDevice device;
    const HANDLE file = open_file(u"\\Temp\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 11u);
    // Five back from the end of 11 bytes is 6, where "world" begins.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(read_all(file), "world");
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
    EXPECT_EQ(read_all(file), "hello world");
    EXPECT_EQ(read_all(file), "");  // at the end: success with nothing read
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetFilePointer(file, 100, nullptr, FILE_BEGIN), 100u);  // past the end is allowed
    // Starts at a value other than 0, so the check below proves that GetFileSize writes the high
    // half.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 11u);
    EXPECT_EQ(high, 0u);
    // SetEndOfFile cuts at the current position, so seeking to 5 first leaves "hello".
    SetFilePointer(file, 5, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 5u);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);
    EXPECT_EQ(device.read_file(u"\\Temp\\data.bin"), "hello");
    // The first close ended the handle, so a second one has to fail.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The access asked for at opening limits the handle, even though the file itself could be both
// read and written.
TEST(Files, AccessIsEnforcedPerHandle) {
    TempDevice device;
    device.write_file(u"\\Temp\\a.txt", "abc");
    const HANDLE reader = open_file(u"\\Temp\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    DWORD count = 0;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The reader must be closed first, or opening the writer would be a sharing violation.
    CloseHandle(reader);
    const HANDLE writer = open_file(u"\\Temp\\a.txt", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    char byte = 0;
    EXPECT_FALSE(ReadFile(writer, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writer);
}

TEST(Files, SixtyFourBitSizes) {
    TempDevice device;
    device.write_file(u"\\Temp\\big.bin", "");
    // 0x140000010 does not fit in 32 bits: its high half is 1 and its low half 0x40000010, the two
    // values expected below.
    std::filesystem::resize_file(device.host_path(u"\\Temp\\big.bin"), 0x140000010ull);  // sparse, 5 GB
    const HANDLE file = open_file(u"\\Temp\\big.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(file, &high), 0x40000010u);
    EXPECT_EQ(high, 1u);
    // The high half is passed in and handed back through the same variable. With 0x20 as the low
    // half, the target is 0x100000020, still inside the file.
    LONG position_high = 1;
    EXPECT_EQ(SetFilePointer(file, 0x20, &position_high, FILE_BEGIN), 0x20u);
    EXPECT_EQ(position_high, 1);
    CloseHandle(file);
    // A search has to report the size in the same two halves as the open handle did.
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW(u"\\Temp\\big.bin", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 0x40000010u);
    FindClose(search);
}

// Two opens of one file succeed together only when both read and share reading.
TEST(Files, ShareModes) {
    TempDevice device;
    device.write_file(u"\\Temp\\shared.txt", "x");
    const DWORD read = GENERIC_READ;
    const DWORD write = GENERIC_WRITE;
    const DWORD both = GENERIC_READ | GENERIC_WRITE;
    struct Case {
        DWORD first_access;
        DWORD first_share;
        DWORD second_access;
        DWORD second_share;
        bool second_opens;
    } cases[] = {
        {read, FILE_SHARE_READ, read, FILE_SHARE_READ, true},
        {read, FILE_SHARE_READ, write, FILE_SHARE_READ, false},
        {write, FILE_SHARE_READ, read, FILE_SHARE_READ, false},
        {both, FILE_SHARE_READ, both, FILE_SHARE_READ, false},
        {read, 0, read, FILE_SHARE_READ, false},
        {read, FILE_SHARE_READ, read, 0, false},
    };
    for (const Case& c : cases) {
        const HANDLE first = open_file(u"\\Temp\\shared.txt", c.first_access, c.first_share, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Opened under another spelling, so the conflict must be found by file and not by the text
        // of the path.
        const HANDLE second = open_file(u"\\temp\\SHARED.txt", c.second_access, c.second_share, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens)
            << c.first_access << "/" << c.first_share << " then " << c.second_access << "/" << c.second_share;
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // Each case must start with the file closed, or this handle would conflict with the next
        // one's first open.
        CloseHandle(first);
    }
    // A refused CREATE_ALWAYS leaves the other's file untouched; closing frees it.
    const HANDLE reader = open_file(u"\\Temp\\shared.txt", read, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(open_file(u"\\Temp\\shared.txt", write, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(device.read_file(u"\\Temp\\shared.txt"), "x");
    // Deleting is refused as well while a handle is open, and succeeds at the end of the test once
    // both are closed.
    EXPECT_FALSE(DeleteFileW(u"\\Temp\\shared.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(reader);
    const HANDLE writer = open_file(u"\\Temp\\shared.txt", write, FILE_SHARE_READ, CREATE_ALWAYS);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFileW(u"\\Temp\\shared.txt"));
}

// The child holds the file far longer than the checks take, so what is refused here is refused
// because of a handle in another process.
TEST(Files, ShareModesHoldAcrossProcesses) {
    TempDevice device;
    install_child(device);
    device.write_file(u"\\Temp\\pages.db", "layout");
    const HANDLE child = start_child("file-hold \\Temp\\PAGES.DB 20000");
    // The child creates this file only after its open succeeded; without the wait, the checks
    // could run before anything is held.
    ASSERT_TRUE(wait_for_file(device, u"\\Temp\\holding"));
    const HANDLE reader = open_file(u"\\Temp\\pages.db", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(open_file(u"\\Temp\\pages.db", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(device.read_file(u"\\Temp\\pages.db"), "layout");
    TerminateProcess(child, 0);  // its end releases the file
    // TerminateProcess may return before the process is gone, so the wait makes sure the file is
    // free before it is opened again.
    WaitForSingleObject(child, 20000);
    CloseHandle(child);
    const HANDLE writer = open_file(u"\\Temp\\pages.db", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

// Collects the names a pattern finds, in the order the search returns them; a search that cannot
// start gives an empty list.
std::vector<std::u16string> find_all(const char16_t* pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(data.cFileName);
    while (FindNextFileW(search, &data));
    // Tells a search that ran to its end from one that broke off. It is read before FindClose,
    // which could replace the error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(search);
    return names;
}

TEST(Files, FindPatterns) {
    TempDevice device;
    for (const char16_t* name :
         {u"\\Windows\\Start Menu\\Calc.lnk", u"\\Windows\\Start Menu\\mail.LNK", u"\\Windows\\Start Menu\\readme",
          u"\\Windows\\Start Menu\\a.b.c", u"\\Windows\\Start Menu\\x.lnk2"})
        device.write_file(name, "");
    using Names = std::vector<std::u16string>;
    struct Case {
        const char16_t* pattern;
        Names names;
    } cases[] = {
        {u"\\Windows\\Start Menu\\*.lnk", {u"Calc.lnk", u"mail.LNK"}},
        {u"\\windows\\start menu\\*.LNK", {u"Calc.lnk", u"mail.LNK"}},
        {u"\\Windows\\Start Menu\\????.lnk", {u"Calc.lnk", u"mail.LNK"}},
        {u"\\Windows\\Start Menu\\?ail.*", {u"mail.LNK"}},
        {u"\\Windows\\Start Menu\\???.lnk", {}},
        {u"\\Windows\\Start Menu\\*", {u"a.b.c", u"Calc.lnk", u"mail.LNK", u"Programs", u"readme", u"x.lnk2"}},
        {u"\\Windows\\Start Menu\\*.*", {u"a.b.c", u"Calc.lnk", u"mail.LNK", u"Programs", u"readme", u"x.lnk2"}},
        {u"\\Windows\\Start Menu\\readme.*", {u"readme"}},
        {u"\\Windows\\Start Menu\\*.c", {u"a.b.c"}},
        {u"\\Windows\\Start Menu\\CALC.LNK", {u"Calc.lnk"}},
        {u"/Windows/Start Menu/m*", {u"mail.LNK"}},
        {u"\\Windows\\Start Menu\\*.txt", {}},
        {u"\\Nowhere\\*", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_all(c.pattern), c.names) << to_utf8(c.pattern);
    // Both searches return the same invalid handle; only the last error tells a folder without
    // matches from a missing folder.
    WIN32_FIND_DATAW data{};
    EXPECT_EQ(FindFirstFileW(u"\\Windows\\Start Menu\\*.txt", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"\\Nowhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The steps build on each other: f.txt moves into Sub as g.txt, h.txt replaces it, a copy is
// taken, and g.txt is deleted so that Sub can be removed. Changing their order changes the
// expected errors.
TEST(Files, AttributesAndFolders) {
    TempDevice device;
    device.write_file(u"\\Temp\\f.txt", "abc");
    EXPECT_EQ(GetFileAttributesW(u"\\Temp") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"\\temp\\F.TXT") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(CreateDirectoryW(u"\\Temp\\Sub", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"\\temp\\sub", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last component is created, so a missing parent makes the call fail.
    EXPECT_FALSE(CreateDirectoryW(u"\\Temp\\No\\Sub", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(MoveFileW(u"\\Temp\\f.txt", u"\\Temp\\Sub\\g.txt"));
    EXPECT_FALSE(RemoveDirectoryW(u"\\Temp\\Sub"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    device.write_file(u"\\Temp\\h.txt", "new");
    // A plain move never replaces an existing target; the same move succeeds below with
    // MOVEFILE_REPLACE_EXISTING.
    EXPECT_FALSE(MoveFileW(u"\\Temp\\h.txt", u"\\Temp\\Sub\\g.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExW(u"\\Temp\\h.txt", u"\\Temp\\Sub\\g.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(device.read_file(u"\\Temp\\Sub\\g.txt"), "new");
    // TRUE asks the copy to fail if the target exists, so the first call succeeds and an identical
    // second one does not.
    EXPECT_TRUE(CopyFileW(u"\\Temp\\Sub\\g.txt", u"\\Temp\\copy.txt", TRUE));
    EXPECT_FALSE(CopyFileW(u"\\Temp\\Sub\\g.txt", u"\\Temp\\copy.txt", TRUE));
    EXPECT_EQ(device.read_file(u"\\Temp\\copy.txt"), "new");
    EXPECT_TRUE(DeleteFileW(u"\\Temp\\Sub\\G.TXT"));
    EXPECT_FALSE(DeleteFileW(u"\\Temp\\Sub\\G.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The same call failed above while g.txt was inside; now the folder is empty.
    EXPECT_TRUE(RemoveDirectoryW(u"\\Temp\\Sub"));
    EXPECT_TRUE(SetFileAttributesW(u"\\Temp\\copy.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(GetFileAttributesW(u"\\Temp\\copy.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(SetFileAttributesW(u"\\Temp\\copy.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\copy.txt") & FILE_ATTRIBUTE_READONLY, 0u);

    // The link is made on the host and points to the folder that contains it. It must show as both
    // a directory and a reparse point, so that a walk through folders can recognise it and not
    // descend forever.
    std::filesystem::create_directory_symlink(device.root() + "/Temp", device.root() + "/Temp/loop");
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\loop") & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}

// Compares a new file's modification time with the system clock, then sets a fixed time and
// expects it back unchanged.
TEST(Files, TimesFollowTheHostClock) {
    TempDevice device;
    SYSTEMTIME before_time{};
    GetSystemTime(&before_time);
    FILETIME before{};
    SystemTimeToFileTime(&before_time, &before);
    const HANDLE file = open_file(u"\\Temp\\t.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    DWORD written = 0;
    WriteFile(file, "x", 1, &written, nullptr);
    FILETIME created{};
    FILETIME accessed{};
    FILETIME modified{};
    ASSERT_TRUE(GetFileTime(file, &created, &accessed, &modified));
    // Within a few seconds of the clock read before (file systems round their times).
    const auto ticks = [](const FILETIME& t) {
        // Joins the two halves into one count of 100-nanosecond ticks, so times can be subtracted.
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // Ten million ticks make a second.
    const ULONGLONG two_seconds = 20000000;
    // The ticks are unsigned, so min keeps the difference from wrapping: a file time later than
    // the clock gives 0, and one 3 ticks earlier gives 3.
    EXPECT_LT(ticks(before) - std::min(ticks(before), ticks(modified)), two_seconds);
    // The opposite direction, with max for the same reason; the file may be up to ten seconds
    // later.
    EXPECT_LT(std::max(ticks(before), ticks(modified)) - ticks(before), 5 * two_seconds);
    FILETIME set{0x12345678, 0x01D00000};
    // Null pointers leave out the creation and access times, so only the modification time is set.
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &set));
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &modified));
    EXPECT_EQ(ticks(modified), ticks(set));
    CloseHandle(file);
}

TEST(Files, LastErrorIsPerThread) {
    TempDevice device;
    // Gives this thread a known value, which the other thread's failure must not disturb.
    SetLastError(ERROR_SUCCESS);
    std::thread other([] {
        EXPECT_EQ(GetFileAttributesW(u"\\Temp\\none"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    });
    // Joining first ensures that the failing call has already happened when this thread's error is
    // checked.
    other.join();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

}  // namespace
