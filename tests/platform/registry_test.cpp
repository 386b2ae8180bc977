/*
 * Checks a registry with the Windows calls on top, kept in an SQLite file inside each device. A
 * test creates its TempDevice first, since the keys it opens belong to that device, and then works
 * through TestKey and the small set and read helpers. Other writers come in two kinds: child
 * processes that use the registry calls, and direct SQLite connections that change or lock the
 * file behind the registry's back. Between them the tests cover name matching, sizes and error
 * codes, sharing, and how damage to the database is reported.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/child_process.h"
#include "tests/support/temp_device.h"

namespace {

// A key opened for the test, closed when it goes.
struct TestKey {
    // Creates the key or opens it if it exists; created tells which. The disposition starts at 0,
    // so a failed call leaves created false, and tests that depend on success look at result.
    explicit TestKey(const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
        DWORD disposition = 0;
        result = RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                                 &disposition);
        created = disposition == REG_CREATED_NEW_KEY;
    }
    // Tests declare their TempDevice before any TestKey, so C++ destroys the key first and it
    // closes while the device still exists.
    ~TestKey() {
        if (key)
            RegCloseKey(key);
    }
    HKEY key = 0;
    LONG result = 0;
    bool created = false;
};

// Stores the four bytes as they lie in memory, which is also the layout the SQL statement further
// down has to imitate.
LONG set_dword(HKEY key, const char16_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The size is in bytes and includes the terminator: "Default" takes (7 + 1) * 2 = 16, and an empty
// string still takes 2. The query table relies on these numbers.
LONG set_string(HKEY key, const char16_t* name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * 2));
}

TEST(Registry, CreateOpensEveryLevelAndReportsDisposition) {
    TempDevice device;
    TestKey first(u"Software\\Orvane\\Brisavel");
    ASSERT_EQ(first.result, ERROR_SUCCESS);
    EXPECT_TRUE(first.created);
    // The same path in other letter case must find the existing key and not make a second one.
    TestKey again(u"SOFTWARE\\orvane\\BRISAVEL");
    EXPECT_FALSE(again.created);
    HKEY opened = 0;
    // Only the deeper path was asked for, so this level exists because the create call made it on
    // the way.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\ORVANE", 0, KEY_READ, &opened), ERROR_SUCCESS);
    RegCloseKey(opened);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Missing", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    // The two roots are separate: a key made under the current user does not appear under the
    // local machine.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Orvane", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(0x4321), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

// Settings are read through the create call (the log's switch on every log line): a key that
// exists opens while another process is writing, instead of waiting for its write lock.
TEST(Registry, CreatingAnExistingKeyWaitsForNoWriter) {
    TempDevice device;
    {
        // The scope closes this handle before the lock is taken, so the create call below has to
        // look the key up afresh.
        TestKey key(u"Software\\Orvane");
        ASSERT_EQ(set_dword(key.key, u"Log", 1), ERROR_SUCCESS);
    }
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((device.root() + "/.system/registry.db").c_str(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything, and holds it
    // until the ROLLBACK. A create call that tried to write in between would meet that lock.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    TestKey key(u"Software\\Orvane");
    EXPECT_EQ(key.result, ERROR_SUCCESS);
    EXPECT_FALSE(key.created);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key.key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

// The query rules callers rely on: type and needed size, "more data" for a small buffer, a size
// query with no buffer.
TEST(Registry, QuerySemantics) {
    TempDevice device;
    TestKey key(u"Software\\Orvane");
    ASSERT_EQ(set_dword(key.key, u"Log", 1), ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.key, u"Skin", u"Default"), ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.key, u"Empty", u""), ERROR_SUCCESS);
    const BYTE bytes[] = {1, 2, 3};
    ASSERT_EQ(RegSetValueExW(key.key, u"Blob", 0, REG_BINARY, bytes, 3), ERROR_SUCCESS);
    // The first three fields are the input; result, type and size are what the call must give
    // back.
    struct Case {
        const char16_t* name;
        DWORD buffer_size;
        bool with_buffer;
        LONG result;
        DWORD type;
        DWORD size;
    } cases[] = {
        {u"Log", 1, true, ERROR_MORE_DATA, REG_DWORD, 4},  {u"log", 4, true, ERROR_SUCCESS, REG_DWORD, 4},
        {u"Log", 0, false, ERROR_SUCCESS, REG_DWORD, 4},   {u"Skin", 1, true, ERROR_MORE_DATA, REG_SZ, 16},
        {u"SKIN", 16, true, ERROR_SUCCESS, REG_SZ, 16},    {u"Skin", 15, true, ERROR_MORE_DATA, REG_SZ, 16},
        {u"Empty", 1, true, ERROR_MORE_DATA, REG_SZ, 2},   {u"Empty", 2, true, ERROR_SUCCESS, REG_SZ, 2},
        {u"Blob", 64, true, ERROR_SUCCESS, REG_BINARY, 3}, {u"Missing", 64, true, ERROR_FILE_NOT_FOUND, 0xAAAA, 64},
    };
    for (const Case& c : cases) {
        BYTE buffer[64];
        // The pattern shows whether a call that fails for lack of room has already begun to copy.
        std::memset(buffer, 0xEE, sizeof buffer);
        DWORD type = 0xAAAA;
        DWORD size = c.buffer_size;
        // The size goes in as the room available and comes back as the size needed. Skin needs 16,
        // so 15 gives ERROR_MORE_DATA with size 16, and 16 succeeds. For a missing value, type and
        // size keep their starting values of 0xAAAA and 64.
        const LONG result = RegQueryValueExW(key.key, c.name, nullptr, &type, c.with_buffer ? buffer : nullptr, &size);
        EXPECT_EQ(result, c.result) << c.buffer_size;
        EXPECT_EQ(type, c.type) << c.buffer_size;
        EXPECT_EQ(size, c.size) << c.buffer_size;
        if (result == ERROR_MORE_DATA) {
            EXPECT_EQ(buffer[0], 0xEE);  // a buffer too small is left alone
        }
    }
    DWORD value = 0;
    DWORD size = 4;
    RegQueryValueExW(key.key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    EXPECT_EQ(value, 1u);
    char16_t text[8] = {};
    size = sizeof text;
    RegQueryValueExW(key.key, u"Skin", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    EXPECT_EQ(std::u16string(text), u"Default");
    // A buffer without a size is refused, because the call could not know how much room there is.
    EXPECT_EQ(RegQueryValueExW(key.key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

TEST(Registry, NamesKeepTheirCaseAndValuesAreReplaced) {
    TempDevice device;
    TestKey key(u"Software\\Orvane");
    set_dword(key.key, u"SIPPreference", 1);
    // Differs only in case, so it replaces the data of the first value. The first spelling stays,
    // as the enumeration shows: SIPPreference with data 2.
    set_dword(key.key, u"sippreference", 2);
    char16_t name[64];
    DWORD length = 64;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = 4;
    ASSERT_EQ(RegEnumValueW(key.key, 0, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"SIPPreference");
    EXPECT_EQ(value, 2u);
    // The call before put the length of the name here, so the room has to be set again.
    length = 64;
    // Nothing at index 1 proves that the two writes made a single value.
    EXPECT_EQ(RegEnumValueW(key.key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(RegDeleteValueW(key.key, u"SIPPREFERENCE"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key.key, u"SIPPreference"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, EnumerationAndRecursiveDelete) {
    TempDevice device;
    { TestKey a(u"Software\\Apps\\Zeta\\Deep"); }
    { TestKey b(u"Software\\Apps\\alpha"); }
    TestKey apps(u"Software\\Apps");
    set_dword(apps.key, u"Count", 2);
    std::vector<std::u16string> names;
    char16_t name[64];
    for (DWORD i = 0;; ++i) {
        // Holds the buffer's room on the way in and the name's length on the way out, so it is set
        // anew for each key.
        DWORD length = 64;
        if (RegEnumKeyExW(apps.key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    // Zeta was created first, and a plain comparison of characters would also put its capital Z
    // ahead. The expected order is therefore alphabetical without regard to case.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"alpha", u"Zeta"}));
    DWORD small = 3;
    // Index 1 is Zeta, whose four characters do not fit in three.
    EXPECT_EQ(RegEnumKeyExW(apps.key, 1, name, &small, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_MORE_DATA));
    DWORD sub_keys = 0;
    DWORD values = 0;
    DWORD longest = 0;
    // Counts direct children only, so Deep is left out and the result is 2. The longest name is
    // alpha, 5 without the terminator.
    EXPECT_EQ(RegQueryInfoKeyW(apps.key, nullptr, nullptr, nullptr, &sub_keys, &longest, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(sub_keys, 2u);
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(longest, 5u);

    HKEY deep = 0;
    // Held open across the delete to see what becomes of a handle whose key vanishes along with
    // its parent.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Apps\\Zeta\\Deep", 0, KEY_ALL_ACCESS, &deep), ERROR_SUCCESS);
    // Zeta still has a subkey; the delete takes the whole branch, and matches the name without
    // regard to case.
    EXPECT_EQ(RegDeleteKeyW(apps.key, u"ZETA"), ERROR_SUCCESS);
    EXPECT_EQ(set_dword(deep, u"x", 1), static_cast<LONG>(ERROR_KEY_DELETED));  // an open handle on a deleted key
    RegCloseKey(deep);
    // By path the key is simply not found. Only a handle opened earlier can report it as deleted.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Apps\\Zeta\\Deep", 0, KEY_READ, &deep),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(apps.key, u"Zeta"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, ReadOnlyHandlesCannotWrite) {
    TempDevice device;
    // The key does not exist yet. Asking for read access still creates it, but the handle then
    // refuses to write.
    TestKey key(u"Software\\Orvane", KEY_READ);
    EXPECT_EQ(set_dword(key.key, u"Log", 1), static_cast<LONG>(ERROR_ACCESS_DENIED));
}

TEST(Registry, DevicesHaveTheirOwnRegistry) {
    TempDevice first;
    {
        TestKey key(u"Software\\Orvane");
        set_dword(key.key, u"Log", 7);
    }
    {
        // The first device still exists with its key, so a lookup that ignored the current device
        // would find it.
        TempDevice second;
        HKEY key = 0;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    }
}

TEST(Registry, SharedByEveryProcessOfTheDevice) {
    TempDevice device;
    install_child(device);
    {
        TestKey key(u"Software\\Orvane");
        set_dword(key.key, u"Log", 42);
    }
    // The child returns the value as its exit code, which lets the test compare it directly. The
    // name is given in lower case on purpose.
    EXPECT_EQ(run_child("reg-get Software\\Orvane log"), 42);
    EXPECT_EQ(run_child("reg-set Software\\Orvane\\Child Answer 17"), 0);
    TestKey key(u"software\\orvane\\child");
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key.key, u"Answer", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 17u);
}

TEST(Registry, ManyProcessesWriteAtOnce) {
    TempDevice device;  // no database yet: the children create it together
    install_child(device);
    std::vector<HANDLE> children;
    // All eight are started before any is waited for, so that their first writes can overlap. Each
    // writes its own value, so none may be lost.
    for (int i = 0; i < 8; ++i)
        children.push_back(
            start_child("reg-set Software\\Orvane\\Busy Value" + std::to_string(i) + " " + std::to_string(i + 10)));
    for (const HANDLE child : children) {
        ASSERT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
        // Starts as a failure, so a call that could not fetch the exit code does not pass for
        // success.
        DWORD code = 1;
        GetExitCodeProcess(child, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(child);
    }
    // Read back only after every writer has ended; Value3, for example, must give 13.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(run_child("reg-get Software\\Orvane\\Busy Value" + std::to_string(i)), i + 10);
}

// Returns 99 when the read fails, so tests that use it must not store 99 as a real value.
DWORD read_dword(HKEY key, const char16_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS
               ? value
               : 99;
}

// Reads are answered from memory while nothing changed; whatever another writer commits (a
// program of the device, or SQLite itself on the file) is seen by the very next call.
TEST(Registry, AChangeByAnotherWriterIsSeenByTheNextRead) {
    TempDevice device;
    install_child(device);
    TestKey key(u"Software\\Orvane");
    ASSERT_EQ(set_dword(key.key, u"Log", 1), ERROR_SUCCESS);
    const std::string path = device.root() + "/.system/registry.db";
    // Each statement runs on a connection of its own, which the registry knows nothing about. The
    // busy timeout lets it wait up to five seconds for a lock instead of failing at once.
    const auto sql = [&](const char* statement) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 5000);
        EXPECT_EQ(sqlite3_exec(other, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(other);
    };
    // The rows build on each other and must keep their order. The bytes 05 00 00 00 are the number
    // 5 with the lowest byte first, and 99 is what read_dword gives once the value is deleted.
    struct Case {
        const char* what;
        std::function<void()> change;
        DWORD seen;
    } cases[] = {
        {"a program sets it", [] { EXPECT_EQ(run_child("reg-set Software\\Orvane Log 7"), 0); }, 7},
        {"the same again", [] { EXPECT_EQ(run_child("reg-set Software\\Orvane Log 7"), 0); }, 7},
        {"another program sets it back", [] { EXPECT_EQ(run_child("reg-set Software\\Orvane Log 0"), 0); }, 0},
        {"SQLite changes the data", [&] { sql("UPDATE vals SET data = x'05000000' WHERE folded = 'log'"); }, 5},
        {"SQLite deletes it", [&] { sql("DELETE FROM vals WHERE folded = 'log'"); }, 99},
        {"a program creates it", [] { EXPECT_EQ(run_child("reg-set Software\\Orvane Log 3"), 0); }, 3},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i)
            read_dword(key.key, u"Log");  // warm: answered from memory
        c.change();
        // No read comes between the change and this one, so an outdated answer from memory would
        // show here. The second read uses another spelling, which must not bring back an older
        // copy.
        EXPECT_EQ(read_dword(key.key, u"Log"), c.seen) << c.what;
        EXPECT_EQ(read_dword(key.key, u"log"), c.seen) << c.what;
    }
    // Values too large to keep in memory are read whole each time.
    ASSERT_EQ(RegSetValueExW(key.key, u"Large", 0, REG_BINARY, std::vector<BYTE>(10000, 0x41).data(), 10000),
              ERROR_SUCCESS);
    const auto read_large = [&] {
        // The filler differs from both contents used below, so bytes the call did not write would
        // be noticed.
        std::vector<BYTE> data(10000, 0xEE);
        DWORD size = 10000;
        EXPECT_EQ(RegQueryValueExW(key.key, u"Large", nullptr, nullptr, data.data(), &size), ERROR_SUCCESS);
        return data;
    };
    EXPECT_EQ(read_large(), std::vector<BYTE>(10000, 0x41));
    // Read twice because a value cut short or left out when kept in memory would show only on the
    // second read.
    EXPECT_EQ(read_large(), std::vector<BYTE>(10000, 0x41));
    // The new data has the same length, so the size alone cannot give the change away.
    sql("UPDATE vals SET data = zeroblob(10000) WHERE folded = 'large'");
    EXPECT_EQ(read_large(), std::vector<BYTE>(10000, 0));
    // Removes the key's row directly, without a registry call. The open handle must still notice,
    // and a lookup by path must find nothing.
    sql("DELETE FROM keys WHERE folded = 'orvane'");
    EXPECT_EQ(set_dword(key.key, u"Log", 1), static_cast<LONG>(ERROR_KEY_DELETED));
    HKEY reopened = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane", 0, KEY_READ, &reopened), ERROR_FILE_NOT_FOUND);
}

// A key that cannot be looked at is not a deleted key: with the table of keys gone from the
// database, calls on an open handle report the database unreadable, and work again once it is
// back.
TEST(Registry, AKeyThatCannotBeReadIsNotReportedDeleted) {
    TempDevice device;
    TestKey key(u"Software\\Orvane");
    ASSERT_EQ(set_dword(key.key, u"Log", 1), ERROR_SUCCESS);
    const auto sql = [&](const char* statement) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((device.root() + "/.system/registry.db").c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(other);
    };
    // Renaming hides the table but keeps its rows, so the key still exists and only looking it up
    // fails.
    sql("ALTER TABLE keys RENAME TO hidden");
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key.key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              static_cast<LONG>(ERROR_CANTREAD));
    // This write must fail without leaving a trace: after the table is renamed back, the value is
    // still 1 and not 3.
    EXPECT_EQ(set_dword(key.key, u"Log", 3), static_cast<LONG>(ERROR_CANTREAD));
    HKEY opened = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane", 0, KEY_READ, &opened),
              static_cast<LONG>(ERROR_CANTREAD));
    sql("ALTER TABLE hidden RENAME TO keys");
    EXPECT_EQ(read_dword(key.key, u"Log"), 1u);
}

TEST(Registry, AnUnreadableDatabaseIsReportedAndKept) {
    TempDevice device;
    const std::string garbage(4096, '\x5a');
    // Put in place before the first registry call, so the registry meets it when it first opens
    // the database. SQLite does not accept a file without its own header.
    device.write_file(u"\\.system\\registry.db", garbage);
    HKEY key = 0;
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        static_cast<LONG>(ERROR_BADDB));
    EXPECT_EQ(key, 0u);
    // The file must stay byte for byte the same: an unreadable database is not replaced by a new,
    // empty one.
    EXPECT_EQ(device.read_file(u"\\.system\\registry.db"), garbage);
}

TEST(Registry, NamesAreDataNotStatements) {
    TempDevice device;
    // The quote and bracket would end a string in an SQL statement if the name were pasted into
    // it. The key must come out as an ordinary one with an odd name.
    TestKey key(u"Software\\x'); DROP TABLE keys; --");
    ASSERT_EQ(key.result, ERROR_SUCCESS);
    EXPECT_EQ(set_dword(key.key, u"a' OR '1'='1", 5), ERROR_SUCCESS);
    // Finding the key again in other letter case shows that the table of keys survived and that
    // such names are matched like others.
    TestKey again(u"Software\\X'); drop table KEYS; --");
    EXPECT_FALSE(again.created);
    DWORD value = 0;
    DWORD size = 4;
    // The value is found under its odd name in yet another spelling, so the quotes and the OR were
    // compared as text.
    EXPECT_EQ(RegQueryValueExW(again.key, u"A' or '1'='1", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
}

}  // namespace
