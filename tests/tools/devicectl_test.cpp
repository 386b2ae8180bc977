#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "platform/device.h"
#include "platform/device_screen.h"
#include "platform/registry.h"
#include "tests/support/temp_device.h"
#include "tests/tools/devicectl_run.h"

namespace {

const std::string ORVANE = "HKEY_CURRENT_USER\\Software\\Orvane";

// Every case overwrites the same value, so the type also changes from dword to sz to binary on the
// way. Numbers come back in decimal: 0x10 prints 16, while 010 prints 10 because a leading zero
// does not mean octal. 4294967295 is the largest number that fits in 32 bits.
TEST(Devicectl, SetThenGetPrintsTheDataAlone) {
    TempDevice device;
    struct Case {
        std::string type;
        std::string data;
        std::string printed;
    } cases[] = {
        {"dword", "1", "1\n"},
        {"dword", "0x10", "16\n"},
        {"dword", "0XfF", "255\n"},
        {"dword", "010", "10\n"},
        {"dword", "4294967295", "4294967295\n"},
        {"sz", "Default", "Default\n"},
        {"sz", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 world",
         "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 world\n"},
        {"sz", "", "\n"},
        {"binary", "00ff10", "00ff10\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(devicectl(device, {"reg", "set", ORVANE, "Log", c.type, c.data}).code, 0) << c.data;
        // Written as "Log" and read as "log": value names are found whatever their case.
        const Result got = devicectl(device, {"reg", "get", ORVANE, "log"});
        EXPECT_EQ(got.code, 0);
        EXPECT_EQ(got.out, c.printed);
        EXPECT_EQ(got.err, "");
    }
}

// Goes both ways: a value set by devicectl is read by this process, then one set here is printed
// by devicectl.
TEST(Devicectl, SharesTheRegistryWithThePrograms) {
    TempDevice device;
    EXPECT_EQ(devicectl(device, {"reg", "set", ORVANE, "Log", "dword", "1"}).code, 0);
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD type = 0;
    // On entry the size is the room in the buffer, in bytes.
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Log", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 1u);
    const std::u16string skin = u"Blue";
    // The size is in bytes and includes the terminator: (4 + 1) characters of 2 bytes make 10.
    // devicectl prints the text without that terminator.
    RegSetValueExW(key, u"Skin", 0, REG_SZ, reinterpret_cast<const BYTE*>(skin.c_str()), 10);
    RegCloseKey(key);
    EXPECT_EQ(devicectl(device, {"reg", "get", ORVANE, "Skin"}).out, "Blue\n");
}

TEST(Devicectl, ListDeleteAndRootOption) {
    TempDevice device;
    devicectl(device, {"reg", "set", ORVANE + "\\Brisavel", "Skin", "sz", "Default"});
    devicectl(device, {"reg", "set", ORVANE, "Log", "dword", "0"});
    devicectl(device, {"reg", "set", ORVANE, "SIPPreference", "dword", "2"});
    // The short root name and lower case reach the same key as the full spelling in ORVANE.
    const Result listed = devicectl(device, {"reg", "list", "hkcu\\software\\orvane"});
    EXPECT_EQ(listed.code, 0);
    // Subkeys come first, marked by a trailing backslash, then the values as name, type and data.
    EXPECT_EQ(listed.out, "Brisavel\\\nLog\tREG_DWORD\t0\nSIPPreference\tREG_DWORD\t2\n");

    EXPECT_EQ(devicectl(device, {"reg", "delete", ORVANE, "Log"}).code, 0);
    EXPECT_EQ(devicectl(device, {"reg", "get", ORVANE, "Log"}).code, 1);
    // Without a value name the key itself goes, with everything below it, so listing its Brisavel
    // subkey fails afterwards.
    EXPECT_EQ(devicectl(device, {"reg", "delete", ORVANE}).code, 0);
    EXPECT_EQ(devicectl(device, {"reg", "list", ORVANE + "\\Brisavel"}).code, 1);

    // --root instead of the environment.
    const Result by_option = devicectl(device, {"--root", device.root(), "reg", "set", ORVANE, "Log", "dword", "3"},
                                       "env -u ORVANE_DEVICE_ROOT ");
    // The variable was removed for that run, so only --root could name the device. The next read
    // goes through the variable again and finds the 3, which proves that both lead to the same
    // registry.
    EXPECT_EQ(by_option.code, 0);
    EXPECT_EQ(devicectl(device, {"reg", "get", ORVANE, "Log"}).out, "3\n");
}

// The log reads its switch from the registry at every call: a switch thrown by another process
// takes effect at the next call.
TEST(Devicectl, TheLogFollowsTheSwitchAtTheNextCall) {
    TempDevice device;
    // The log's file is named after the running program. The name is narrowed character by
    // character below, which holds for ASCII names only.
    const std::u16string name = expand_path(u"%app_name%.txt");
    const std::string file = device.root() + "/Temp/" + std::string(name.begin(), name.end());
    // The switch is missing in the first round and 0 at the start of the later ones; both must
    // keep the log silent.
    for (int round = 0; round < 3; ++round) {
        log() << "off\n";
        EXPECT_FALSE(log_enabled());
        ASSERT_EQ(devicectl(device, {"reg", "set", ORVANE, "Log", "dword", "1"}).code, 0);
        log() << "on " << round;
        EXPECT_TRUE(log_enabled());
        // The line is finished by a second call, so text from separate calls must join without
        // anything between.
        log() << "\n";
        ASSERT_EQ(devicectl(device, {"reg", "set", ORVANE, "Log", "dword", "0"}).code, 0);
        log() << "dropped\n";
        EXPECT_FALSE(log_enabled());
        const std::string text = slurp(file);
        // UTF-16LE with its byte order mark: FF FE, then each character followed by a zero byte,
        // 12 bytes in all. The lengths are given because the literals contain zeros, which would
        // otherwise end them. Only this round's text is expected, so switching the log on again
        // must start the file afresh.
        const std::string expected =
            std::string("\xff\xfeo\0n\0 \0", 8) + std::string(1, char('0' + round)) + std::string("\0\n\0", 3);
        EXPECT_EQ(text, expected) << round;
    }
}

// A listing keeps one entry a line whatever the names and data hold, and passes no control
// character (a terminal's escape among them) through.
TEST(Devicectl, ListingEscapesWhatWouldBreakItsLines) {
    TempDevice device;
    struct Case {
        std::string name;
        std::string data;
        std::string line;
    } cases[] = {
        {"Tab\there", "a\tb", "Tab\\there\tREG_SZ\ta\\tb\n"},
        {"Line", "one\ntwo\r\n", "Line\tREG_SZ\tone\\ntwo\\r\\n\n"},
        {"Esc", "\x1b[31mred\x1b[0m", "Esc\tREG_SZ\t\\x1b[31mred\\x1b[0m\n"},
        {"Csi",
         "\xc2\x9b"
         "2J",
         "Csi\tREG_SZ\t\\x9b2J\n"},
        {"Path", "\\Windows\\x.exe", "Path\tREG_SZ\t\\\\Windows\\\\x.exe\n"},
        {"Plain", "\xd0\x9f \xe2\x82\xac", "Plain\tREG_SZ\t\xd0\x9f \xe2\x82\xac\n"},
    };
    // The listing is compared whole, so just one value may exist at a time. Backslashes are
    // doubled in the output, which keeps a real one apart from an escape. The Csi data is the
    // two-byte UTF-8 form of U+009B and is shown by its code point, \x9b.
    for (const Case& c : cases) {
        ASSERT_EQ(devicectl(device, {"reg", "set", ORVANE, c.name, "sz", c.data}).code, 0) << c.name;
        const Result listed = devicectl(device, {"reg", "list", ORVANE});
        EXPECT_EQ(listed.code, 0);
        EXPECT_EQ(listed.out, c.line);
        EXPECT_EQ(devicectl(device, {"reg", "get", ORVANE, c.name}).out, c.data + "\n");  // get prints the data
        // Without this the next case would list two lines.
        devicectl(device, {"reg", "delete", ORVANE, c.name});
    }
    // Key names are escaped in the same way, while the backslash that marks a subkey stays single.
    ASSERT_EQ(devicectl(device, {"reg", "set", ORVANE + "\\Key\x1b]0;x\x07", "V", "dword", "1"}).code, 0);
    EXPECT_EQ(devicectl(device, {"reg", "list", ORVANE}).out, "Key\\x1b]0;x\\x07\\\n");
}

// The numbers are width, height, dpi and orientation. Nothing has been stored at first, so the
// first line shows the defaults. Giving only width and height leaves the other two as they were.
TEST(Devicectl, ScreenIsReadAndChanged) {
    TempDevice device;
    EXPECT_EQ(devicectl(device, {"screen"}).out, "480 640 192 0\n");
    EXPECT_EQ(devicectl(device, {"screen", "640", "480"}).code, 0);
    EXPECT_EQ(devicectl(device, {"screen"}).out, "640 480 192 0\n");
    EXPECT_EQ(devicectl(device, {"screen", "240", "320", "96", "1"}).code, 0);
    // Read in this process, so the change made by devicectl must have reached the shared device.
    const DeviceScreen screen = device_screen();
    EXPECT_EQ(screen.width, 240);
    EXPECT_EQ(screen.height, 320);
    EXPECT_EQ(screen.dpi, 96);
    EXPECT_EQ(screen.orientation, 1);
}

// Full host paths of files and folders at every depth. Their order is unspecified, which does not
// matter to callers that expect one entry at most.
std::vector<std::string> entries_below(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(entry.path().string());
    return names;
}

// A device whose registry has a sound header and 2,000 values under Software\Orvane, with some of
// the pages that hold them overwritten: a listing meets the damage part way.
void make_torn_registry(const std::string& root) {
    std::filesystem::create_directories(root + "/.system");
    const std::string path = root + "/.system/registry.db";
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this function only, which is why it has to be void; the calling
    // test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The keys form a chain by parent id: 1 is the root key, 2 Software, 3 Orvane. The recursive
    // query counts from 1 to 2000 and gives key 3 the values V0001 to V2000, each a REG_DWORD of 1
    // in little-endian bytes.
    const char* const fill =
        "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
        " folded TEXT NOT NULL, UNIQUE(parent, folded));"
        "CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
        " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, folded));"
        "INSERT INTO keys VALUES (1, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'), (2, 1, 'Software', 'software'),"
        " (3, 2, 'Orvane', 'orvane');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
        " INSERT INTO vals SELECT 3, printf('V%04d', i), printf('v%04d', i), 4, x'01000000' FROM n;";
    ASSERT_EQ(sqlite3_exec(db, fill, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed first, so that no connection is open while the file's bytes are changed behind
    // SQLite's back.
    sqlite3_close(db);
    // Opening for both reading and writing keeps the contents; writing alone would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The damage covers bytes 24576 to 36863, pages 7 to 9 when pages have 4096 bytes. The header
    // at the start of the file stays sound, so opening it raises no alarm.
    file.seekp(6 * 4096);
    const std::string damage(3 * 4096, '\x33');
    file.write(damage.data(), static_cast<std::streamsize>(damage.size()));
}

// Every mistake a person can make gets a clear message and a failure, prints nothing on stdout,
// and changes nothing: not the registry, and no folder that is not a device.
TEST(Devicectl, MistakesGiveAClearMessageAndAFailure) {
    TempDevice device;
    // This one value is what the check after the loop expects to find unchanged.
    devicectl(device, {"reg", "set", ORVANE, "Log", "dword", "1"});
    // Folders beside the device: one that is not a device, a device whose registry was never
    // written, and a device whose registry is damaged.
    const std::string plain = device.root() + "/Temp/plain";
    const std::string fresh = device.root() + "/Temp/fresh";
    const std::string damaged = device.root() + "/Temp/damaged";
    std::filesystem::create_directories(plain);
    // The .system folder is all that sets this one apart from the plain folder, and it is enough
    // to make it a device.
    std::filesystem::create_directories(fresh + "/.system");
    std::filesystem::create_directories(damaged + "/.system");
    // Not even the header is that of a database, unlike the torn registry, where the trouble
    // appears only while rows are read.
    const std::string garbage(8192, '\x5a');
    std::ofstream(damaged + "/.system/registry.db", std::ios::binary) << garbage;
    const std::string torn = device.root() + "/Temp/torn";
    make_torn_registry(torn);
    // Used once as a value name and once as a key name; both are refused with code 1.
    const std::string long_name(256, 'n');
    // These index the roots array in the loop, so both must keep the same order.
    enum Place { DEVICE, PLAIN, FRESH, DAMAGED, TORN };
    // The number cases sit on the edges: 4294967296 is one more than 32 bits hold, and signs,
    // spaces and a bare 0x are refused rather than skipped. The encoding cases cover a stray byte,
    // an overlong apostrophe (C0 A7), a surrogate (ED A0 80) and a sequence cut short (EF BF).
    struct Case {
        Place place;
        std::vector<std::string> arguments;
        int code;
        std::string message;
    } cases[] = {
        {DEVICE, {"reg", "get", "HKEY_NOWHERE\\Software", "Log"}, 2, "bad key path"},
        {DEVICE, {"reg", "get", "Software\\Orvane", "Log"}, 2, "bad key path"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "qword", "1"}, 2, "unknown type 'qword'"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "abc"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "4294967296"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "-1"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", " 1"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "1 "}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "+1"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", ""}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "0x"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "0x1g"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "0x-1"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "0x100000000"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Log", "dword", "1e3"}, 2, "not a 32-bit unsigned number"},
        {DEVICE, {"reg", "set", ORVANE, "Blob", "binary", "0g"}, 2, "hex"},
        {DEVICE, {"reg", "set", ORVANE, "Blob", "binary", "abc"}, 2, "hex"},
        {DEVICE, {"reg", "set", ORVANE, "Blob", "binary", "+1"}, 2, "hex"},
        {DEVICE, {"reg", "set", ORVANE + "\\\xff", "Log", "dword", "1"}, 2, "not valid UTF-8"},
        {DEVICE, {"reg", "set", ORVANE, "Lo\xc0\xa7", "dword", "1"}, 2, "not valid UTF-8"},
        {DEVICE, {"reg", "set", ORVANE, "Skin", "sz", "\xed\xa0\x80"}, 2, "not valid UTF-8"},
        {DEVICE, {"reg", "get", ORVANE, "\xef\xbf"}, 2, "not valid UTF-8"},
        {DEVICE, {"reg", "set", ORVANE, long_name, "dword", "1"}, 1, "invalid name"},
        {DEVICE, {"reg", "set", ORVANE + "\\" + long_name, "Log", "dword", "1"}, 1, "invalid name"},
        {DEVICE, {"reg", "get", ORVANE, "Missing"}, 1, "no value 'Missing'"},
        {DEVICE, {"reg", "get", ORVANE + "\\Missing", "Log"}, 1, "no key"},
        {DEVICE, {"reg", "delete", ORVANE, "Missing"}, 1, "no value"},
        {DEVICE, {"reg", "delete", "HKCU"}, 2, "a root key cannot be deleted"},
        {DEVICE, {"reg", "get", ORVANE}, 2, "usage"},
        {DEVICE, {"reg", "frobnicate"}, 2, "unknown registry action"},
        {DEVICE, {"teleport"}, 2, "unknown verb 'teleport'"},
        {DEVICE, {"screen", "480"}, 2, "usage"},
        {DEVICE, {"screen", "0", "640"}, 2, "width and height"},
        {DEVICE, {"screen", "480", "640x"}, 2, "width and height"},
        {DEVICE, {"screen", "480", "640", "0"}, 2, "dpi"},
        {DEVICE, {"screen", "480", "640", "192", "4"}, 2, "orientation"},
        {PLAIN, {"reg", "get", ORVANE, "Log"}, 1, "is not a device"},
        {PLAIN, {"reg", "list", ORVANE}, 1, "is not a device"},
        {PLAIN, {"reg", "set", ORVANE, "Log", "dword", "1"}, 1, "is not a device"},
        {PLAIN, {"screen"}, 1, "is not a device"},
        {FRESH, {"reg", "get", ORVANE, "Log"}, 1, "no registry yet"},
        {FRESH, {"reg", "list", "HKCU"}, 1, "no registry yet"},
        {FRESH, {"reg", "delete", ORVANE, "Log"}, 1, "no registry yet"},
        {FRESH, {"reg", "delete", ORVANE}, 1, "no registry yet"},
        {DAMAGED, {"reg", "get", ORVANE, "Log"}, 1, "is damaged"},
        {DAMAGED, {"reg", "list", ORVANE}, 1, "is damaged"},
        {DAMAGED, {"reg", "set", ORVANE, "Log", "dword", "1"}, 1, "is damaged"},
        {DAMAGED, {"reg", "delete", ORVANE}, 1, "is damaged"},
        {DAMAGED, {"screen", "240", "320"}, 1, "is damaged"},
        {DAMAGED, {"screen"}, 1, "is damaged"},
        {TORN, {"reg", "list", ORVANE}, 1, "is damaged"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        const std::string roots[] = {device.root(), plain, fresh, damaged, torn};
        // The environment still names the main device during each run, so the cases on other
        // folders also show that --root wins over it.
        arguments.insert(arguments.begin(), {"--root", roots[c.place]});
        const Result got = devicectl(device, arguments);
        EXPECT_EQ(got.code, c.code) << c.message << " " << got.err;
        // Only a part of the message is fixed; the wording around it may change.
        EXPECT_NE(got.err.find(c.message), std::string::npos) << got.err;
        // For the torn registry this means that rows read before the damage must not be printed: a
        // listing comes out whole or not at all.
        EXPECT_EQ(got.out, "") << c.message;
        // A message about damage must also say which file is damaged.
        if (c.message == "is damaged") {
            EXPECT_NE(got.err.find(roots[c.place] + "/.system/registry.db"), std::string::npos) << got.err;
        }
    }
    // The refused set must not have turned the plain folder into a device.
    EXPECT_EQ(entries_below(plain), std::vector<std::string>{});
    // Reading or deleting where no registry exists must not create one.
    EXPECT_EQ(entries_below(fresh), std::vector<std::string>{fresh + "/.system"});
    // The damaged file is kept byte for byte, even after a set and a delete were tried on it.
    EXPECT_EQ(slurp(damaged + "/.system/registry.db"), garbage);
    // A device without a registry still has a screen, with the default values, and asking for it
    // creates no file either.
    EXPECT_EQ(devicectl(device, {"--root", fresh, "screen"}).out, "480 640 192 0\n");
    EXPECT_EQ(entries_below(fresh), std::vector<std::string>{fresh + "/.system"});
    // The listing is compared whole, so a Blob, a Skin or a new subkey left by a refused command
    // would show up here.
    EXPECT_EQ(devicectl(device, {"reg", "list", ORVANE}).out, "Log\tREG_DWORD\t1\n");

    // With neither --root nor the variable there is no device to work on: a wrong command, 2,
    // whose message names the variable. A --root that does not exist is a failure, 1.
    const Result no_device = devicectl(device, {"reg", "get", ORVANE, "Log"}, "env -u ORVANE_DEVICE_ROOT ");
    EXPECT_EQ(no_device.code, 2);
    EXPECT_NE(no_device.err.find("ORVANE_DEVICE_ROOT"), std::string::npos);
    const Result bad_root = devicectl(device, {"--root", device.root() + "/none", "reg", "get", ORVANE, "Log"});
    EXPECT_EQ(bad_root.code, 1);
    EXPECT_NE(bad_root.err.find("not a folder"), std::string::npos);
}

}  // namespace
