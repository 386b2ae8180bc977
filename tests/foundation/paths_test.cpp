/*
 * Checks the path helpers in three layers. The first tests cover pure text functions that split,
 * join and replace; the next cover expand_path, which resolves a leading %macro% and turns slashes
 * into backslashes, along with path comparison. The FileInfo tests then work on real device files:
 * looking files up, finding an installed app through the registry, starting programs and loading
 * modules. Both slash kinds count as separators throughout.
 */
#include "foundation/paths.h"

#include "foundation/registry.h"
#include "platform/files.h"
#include "tests/foundation/device_fixture.h"

namespace {

using PathMacros = DeviceTest;

struct PathCase {
    std::u16string path;
    std::u16string expected;
};

TEST(PathUtilities, SplitPaths) {
    // Only one slash is removed, even if several end the path.
    EXPECT_EQ(strip_trailing_slash(u"a\\b//"), u"a\\b/");
    EXPECT_EQ(strip_trailing_slash(u""), u"");
    // The folder part keeps its closing separator, so it and name_part together give the whole
    // path again.
    EXPECT_EQ(dir_part(u"a/b\\c.txt"), u"a/b\\");
    EXPECT_EQ(dir_part(u"c.txt"), u"");
    EXPECT_EQ(name_part(u"a/b\\c.txt"), u"c.txt");
    EXPECT_EQ(name_part(u"c.txt"), u"c.txt");
    // The closing slash does not count as a level: c is the last part, and its parent keeps a
    // closing slash.
    EXPECT_EQ(parent_dir(u"a\\b\\c\\"), u"a\\b\\");
    // A dot in a folder name starts no extension. In the next case the last dot counts: "file.tar"
    // has 8 characters, so the position is 8.
    EXPECT_EQ(extension_pos(u"dir.d/file"), -1);
    EXPECT_EQ(extension_pos(u"file.tar.gz"), 8);
    EXPECT_EQ(extension_pos(u"noext"), -1);
    EXPECT_EQ(strip_extension(u"a\\b.c\\file.tar.gz"), u"a\\b.c\\file.tar");
    EXPECT_EQ(strip_extension(u"dir.d/file"), u"dir.d/file");
    EXPECT_EQ(base_name(u"\\Windows\\Tmail.exe"), u"Tmail");
    // The separator already there is replaced by a backslash, not doubled; an empty left side adds
    // none.
    EXPECT_EQ(join_path(u"a/", u"b"), u"a\\b");
    EXPECT_EQ(join_path(u"", u"b"), u"b");
    EXPECT_EQ(append_char(u"ab", u'c'), u"abc");
}

TEST(PathUtilities, PrefixesAndReplacement) {
    std::u16string rest = u"untouched";
    EXPECT_TRUE(starts_with(u"abc", u"ab"));
    EXPECT_FALSE(starts_with(u"a", u"ab"));
    EXPECT_FALSE(strip_prefix(u"xbc", u"ab", rest));
    // When the prefix does not match, the output keeps its old text.
    EXPECT_EQ(rest, u"untouched");
    EXPECT_TRUE(strip_prefix(u"abc", u"ab", rest));
    EXPECT_EQ(rest, u"c");
    // Replaced text is not searched again, or this case would never end: three letters become six.
    // An empty search text, two lines down, changes nothing.
    EXPECT_EQ(replace_all(u"aaa", u"a", u"aa"), u"aaaaaa");
    EXPECT_EQ(replace_all(u"a.b.c", u".", u""), u"abc");
    EXPECT_EQ(replace_all(u"abc", u"", u"x"), u"abc");
    EXPECT_EQ(replace_all(u"", u"a", u"x"), u"");
    EXPECT_EQ(remove_chars(u"a-b_c", u"-_"), u"abc");
}

TEST_F(PathMacros, OnlyAtTheStartAndExactCase) {
    // The expected texts are built from these two results, so the test does not depend on where
    // the program is installed.
    const std::u16string dir = expand_path(u"%app_path%");
    const std::u16string name = expand_path(u"%app_name%");
    ASSERT_FALSE(name.empty());
    EXPECT_NE(dir.back(), u'\\');
    EXPECT_EQ(expand_path(u"%app_full_name%"), dir + u"\\" + name);
    EXPECT_EQ(get_app_path(), dir + u"\\" + name);
    // A macro in the wrong case or not at the start stays as it is, yet the slashes in the same
    // path are still converted.
    const PathCase cases[] = {
        {u"%app_name%.txt", name + u".txt"},
        {u"%app_path%/skins/bin", dir + u"\\skins\\bin"},
        {u"%APP_PATH%/x", u"%APP_PATH%\\x"},
        {u"x/%windows%/y", u"x\\%windows%\\y"},
        {u"/Temp/a.txt", u"\\Temp\\a.txt"},
        {u"%windows%/ctlpnl.exe", u"\\Windows\\ctlpnl.exe"},
        {u"%my_documents%", u"\\My Documents"},
        {u"%start_menu%/x.lnk", u"\\Windows\\Start Menu\\x.lnk"},
        {u"%programs%", u"\\Windows\\Start Menu\\Programs"},
        {u"%startup%", u"\\Windows\\StartUp"},
        {u"%program_files%/Brisavel", u"\\Program Files\\Brisavel"},
        {u"", u""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(expand_path(c.path), c.expected);
}

TEST_F(PathMacros, SameAndNormalizedPaths) {
    // Case, slash kind and a closing slash make no difference to the comparison; normalized_path
    // below removes the same three differences.
    EXPECT_TRUE(same_path(u"\\Windows\\Start Menu\\", u"/windows/start menu"));
    EXPECT_FALSE(same_path(u"\\Windows\\a", u"\\Windows\\b"));
    EXPECT_EQ(normalized_path(u"/A/B/"), u"\\a\\b");
}

using FileInfoTest = DeviceTest;

TEST_F(FileInfoTest, DescribesWhatTheSearchFinds) {
    put_host_file("My Documents/note.txt", "12345");
    const FileInfo file(u"%my_documents%/NOTE.TXT");
    EXPECT_TRUE(file.exists());
    // The path member keeps the caller's text, macro and case included, although the lookup used
    // the expanded form.
    EXPECT_EQ(file.path, u"%my_documents%/NOTE.TXT");
    EXPECT_EQ(file.size, 5u);
    EXPECT_EQ(file.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_GE(file.last_write_time.fields().year, 2020);
    // The closing slash must not keep the folder from being found.
    const FileInfo folder(u"/My Documents/");
    EXPECT_TRUE(folder.exists());
    EXPECT_NE(folder.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    const FileInfo missing(u"/My Documents/none.txt");
    EXPECT_FALSE(missing.exists());
    // For a missing file size and time are zero, and last_error holds the reason.
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.last_write_time.count(), 0u);
    EXPECT_NE(missing.last_error, 0u);
}

TEST_F(FileInfoTest, InstalledAppIsLookedUpInTheRegistry) {
    // The caller's text is no install folder: an app that is not registered is not found, even
    // where that text and the file name would make a path that exists.
    put_host_file("Windows/parlet.exe", "x");
    std::u16string out = u"\\Windows";
    EXPECT_FALSE(find_installed_app(u"Parlet", u"parlet.exe", out));
    // The output is cleared on failure, so the caller's old text cannot pass for a result.
    EXPECT_EQ(out, u"");
    ASSERT_TRUE(
        registry_set_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Parlet", u"InstallDir", u"\\Program Files\\Parlet"));
    // Now the app is registered but its file does not exist yet: the answer is still false.
    EXPECT_FALSE(find_installed_app(u"Parlet", u"parlet.exe", out));
    EXPECT_EQ(out, u"\\Program Files\\Parlet\\parlet.exe");  // the path that was tried
    put_host_file("Program Files/Parlet/parlet.exe", "x");
    EXPECT_TRUE(find_installed_app(u"Parlet", u"parlet.exe", out));
}

TEST_F(FileInfoTest, ExecuteFileLogsAndReportsFailure) {
    ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 1));
    EXPECT_FALSE(execute_file(u"%windows%/none.exe", u"-x"));
    // The path is logged after its macro is expanded, and the call is logged even though the start
    // fails.
    EXPECT_EQ(host_utf16(log_name()), u"execute_file(\\Windows\\none.exe} {-x)\n");
}

TEST_F(FileInfoTest, ModulesLoadByPathAndHandlesClose) {
    HMODULE module = load_library(u"%windows%/missing.dll");
    EXPECT_EQ(module, 0u);
    // Zero from a failed load is accepted and stays zero.
    free_module(module);
    EXPECT_EQ(module, 0u);
    close_handle_if_valid(INVALID_HANDLE_VALUE);  // nothing to close
}

}  // namespace
