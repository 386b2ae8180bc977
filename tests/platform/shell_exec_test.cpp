/*
 * Runs the shell calls against a temporary device and checks what they leave behind. The launch
 * tests install a child program whose record of its command line ends up in \Temp\args.txt. Each
 * of them fills a request through open_info, launches, waits for the process and only then reads
 * that file. Launches that must be refused are judged by the return value, the last error and
 * hInstApp instead, since no process exists to wait for.
 */
#include "platform/shell_exec.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shortcut_file.h"
#include "tests/platform/child_process.h"
#include "tests/support/temp_device.h"

namespace {

// Each folder id is resolved twice, directly and through an item list, and both routes must give
// the same text.
TEST(ShellFolders, SpecialFoldersOfTheDevice) {
    TempDevice device;
    struct Case {
        int csidl;
        std::u16string path;
    } cases[] = {
        {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
        {CSIDL_PERSONAL, u"\\My Documents"},
        {CSIDL_STARTUP, u"\\Windows\\StartUp"},
        {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
        {CSIDL_WINDOWS, u"\\Windows"},
        {CSIDL_PROGRAM_FILES, u"\\Program Files"},
    };
    for (const Case& c : cases) {
        char16_t path[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPath(0, path, c.csidl, FALSE));
        EXPECT_EQ(std::u16string(path), c.path);
        LPITEMIDLIST items = nullptr;
        ASSERT_EQ(SHGetSpecialFolderLocation(0, c.csidl, &items), S_OK);
        char16_t from_items[MAX_PATH] = {};
        EXPECT_TRUE(SHGetPathFromIDListW(items, from_items));
        // The item list belongs to the caller. It can be freed here because the path has already
        // been copied into from_items.
        CoTaskMemFree(items);
        EXPECT_EQ(std::u16string(from_items), c.path);
    }
    char16_t path[MAX_PATH];
    // 0x77 is not among the ids above, and both lookups must refuse it.
    EXPECT_FALSE(SHGetSpecialFolderPath(0, path, 0x77, FALSE));
    LPITEMIDLIST items = nullptr;
    EXPECT_NE(SHGetSpecialFolderLocation(0, 0x77, &items), S_OK);
    // With the folder gone, the final TRUE matters: it asks for the directory to be created, so
    // the lookup must bring it back on disk.
    std::filesystem::remove_all(device.root() + "/My Documents");
    EXPECT_TRUE(SHGetSpecialFolderPath(0, path, CSIDL_PERSONAL, TRUE));
    EXPECT_TRUE(std::filesystem::is_directory(device.root() + "/My Documents"));
}

// The structure keeps the two pointers without copying the text, so both strings must outlive the
// launch. The parameters may be null.
SHELLEXECUTEINFOW open_info(const char16_t* file, const char16_t* parameters) {
    SHELLEXECUTEINFOW info{};
    // A literal rather than sizeof, so the value does not change with the pointer width of the
    // build.
    info.cbSize = 60;
    // Asks for the process handle in hProcess. Without it the tests could not wait for the child,
    // and with it the caller has to close the handle.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = 1;
    return info;
}

TEST(ShellExecute, StartsAProgramWithItsParameters) {
    TempDevice device;
    install_child(device);
    // The path's letter case differs from the spelling used elsewhere in these tests, so the
    // lookup must ignore case.
    SHELLEXECUTEINFOW info = open_info(u"\\windows\\PLATFORM_CHILD.EXE", u"args -service SMS");
    ASSERT_TRUE(ShellExecuteExW(&info));
    // By the shell's convention a value above 32 means success, and 32 or less is an error code.
    EXPECT_GT(info.hInstApp, 32u);
    ASSERT_NE(info.hProcess, 0u);
    // The child writes its file while it runs, so reading before it ends could find nothing. The
    // limit of 20 seconds keeps a stuck child from hanging the test.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    EXPECT_EQ(device.read_file(u"\\Temp\\args.txt"), "2\nargs -service SMS\n" + device.root() + "\n");
}

// Sets the default text of a key under HKEY_CLASSES_ROOT with the given byte count.
void set_class_text(const std::u16string& sub_key, const std::u16string& text, DWORD bytes) {
    HKEY key = 0;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CLASSES_ROOT, sub_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // Keeps the registry call from reading past the text and its terminator: 8 characters allow at
    // most 18 bytes.
    ASSERT_LE(bytes, (text.size() + 1) * 2);
    RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
    RegCloseKey(key);
}

// The type and command texts may be terminated, unterminated, or end in half a character.
TEST(ShellExecute, OpensADocumentWithItsRegisteredProgram) {
    // The 8 characters of "argsfile" take 16 bytes, or 18 with the terminator. In the odd case 17
    // bytes cut the X in half, and the stray byte must be dropped so that the type still reads
    // "argsfile". The command there ends in half a terminator.
    struct Case {
        const char* name;
        std::u16string type;  // written with its byte count below
        DWORD type_bytes;
        DWORD extra_command_bytes;  // beyond the command's characters, its terminator counted
    } cases[] = {
        {"terminated", u"argsfile", 18, 2},
        {"unterminated", u"argsfile", 16, 0},
        {"odd byte counts", u"argsfileX", 17, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so that an args.txt left by the previous one cannot satisfy
        // the check.
        TempDevice device;
        install_child(device);
        device.write_file(u"\\My Documents\\note.args", "");
        // The lookup takes two steps: the extension's key names a type, and the type's open
        // command names the program. The document's path then replaces %1.
        set_class_text(u".args", c.type, c.type_bytes);
        const std::u16string command = u"\"\\Windows\\platform_child.exe\" args %1";
        set_class_text(u"argsfile\\Shell\\Open\\Command", command,
                       static_cast<DWORD>(command.size() * 2 + c.extra_command_bytes));
        SHELLEXECUTEINFOW info = open_info(u"\\My Documents\\note.args", nullptr);
        ASSERT_TRUE(ShellExecuteExW(&info));
        WaitForSingleObject(info.hProcess, 20000);
        CloseHandle(info.hProcess);
        EXPECT_EQ(device.read_file(u"\\Temp\\args.txt"), "2\nargs \\My Documents\\note.args\n" + device.root() + "\n");
    }
}

// A shortcut starts the program its command names, through registered colon names, with the
// command's arguments and then the caller's parameters.
TEST(ShellExecute, OpensWhatAShortcutNames) {
    // For ":CHILD?x extra" the registered command supplies "args two", the "?x" is dropped and
    // "extra" follows, giving "args two extra". Null and empty caller parameters both add nothing.
    struct Case {
        const char* name;
        std::string shortcut;
        const char16_t* parameters;
        std::string line;  // the program's command line; empty: nothing starts
    } cases[] = {
        {"path with arguments", "22#\\Windows\\platform_child.exe args one\r\n", u"", "args one"},
        {"bare name and the caller's parameters", "10#platform_child.exe args", u"\\windows\\x.exe",
         "args \\windows\\x.exe"},
        {"quoted path", "51#\"\\Windows\\platform_child.exe\" args -service SMS", nullptr, "args -service SMS"},
        {"registered name", "11#:CHILD", u"p", "args two p"},
        {"registered name with its own arguments", "11#:CHILD?x extra", u"", "args two extra"},
        {"unregistered name", "11#:NOBODY", u"", ""},
        {"missing program", "22#\\Windows\\missing.exe args", u"", ""},
        {"no command", "platform_child.exe args", u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDevice device;
        install_child(device);
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(RAI_KEY) + u":CHILD").c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Stored as value "1" under the colon name's key. The bare program name must be found
        // without a directory.
        const std::u16string command = u"platform_child.exe args two";
        RegSetValueExW(key, u"1", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * 2));
        RegCloseKey(key);
        ASSERT_TRUE(device.write_file(u"\\Windows\\Start Menu\\Programs\\Child.LNK", c.shortcut));
        SHELLEXECUTEINFOW info = open_info(u"\\windows\\start menu\\programs\\child.lnk", c.parameters);
        // An unregistered name, a missing program and a file without a command all report the same
        // error.
        if (c.line.empty()) {
            EXPECT_FALSE(ShellExecuteExW(&info));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
            EXPECT_LE(info.hInstApp, 32u);
            continue;
        }
        ASSERT_TRUE(ShellExecuteExW(&info));
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
        CloseHandle(info.hProcess);
        EXPECT_EQ(device.read_file(u"\\Temp\\args.txt"), "2\n" + c.line + "\n" + device.root() + "\n");
    }
}

TEST(ShellExecute, Failures) {
    TempDevice device;
    // The document has to exist, so that the error concerns its missing association and not a
    // missing file.
    device.write_file(u"\\My Documents\\note.unknown", "");
    struct Case {
        const char16_t* verb;
        const char16_t* file;
        DWORD error;
    } cases[] = {
        {u"open", u"\\Windows\\missing.exe", ERROR_FILE_NOT_FOUND},
        {u"open", u"\\My Documents\\note.unknown", ERROR_NO_ASSOCIATION},
        {u"print", u"\\My Documents\\note.unknown", ERROR_NO_ASSOCIATION},
    };
    for (const Case& c : cases) {
        SHELLEXECUTEINFOW info = open_info(c.file, u"");
        info.lpVerb = c.verb;
        EXPECT_FALSE(ShellExecuteExW(&info));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_LE(info.hInstApp, 32u);
        EXPECT_EQ(info.hProcess, 0u);
    }
}

}  // namespace
