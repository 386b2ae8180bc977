// Shortcut resolution: the shell's reader of Start-menu shortcuts, the platform's reader behind
// a shortcut's icon, and the cache of resolutions.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/registry.h"
#include "platform/shortcut_file.h"
#include "services/shortcuts.h"
#include "tests/services/services_fixture.h"
#include "tests/support/temp_device.h"

namespace {

// Writes shortcut files to a throw-away device and compares what the shell's two resolvers and the
// platform's reader make of them. A table gives the file's bytes, the commands registered under
// the key below and both expected answers; a parameterized test runs once for each row. The last
// test overwrites files that were already resolved, to tell the cached reader from the one that
// reads again.
const std::u16string RAI = u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Shell\\Rai\\";
const std::u16string SHORTCUT = u"\\Windows\\Start Menu\\Programs\\Test.lnk";

// Puts the byte order mark FF FE in front and a zero byte after each character, which is right for
// ASCII text only.
std::string utf16le(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char ch : ascii) {
        bytes += ch;
        bytes += '\0';
    }
    return bytes;
}

struct ShortcutCase {
    const char* what;
    std::string file;                                              // bytes of the shortcut
    std::vector<std::pair<std::u16string, std::u16string>> names;  // registered commands
    std::u16string target;
    // Text taken straight from the file keeps its case. For a registered name, one lookup is made
    // and the result lower-cased; unless it starts with a backslash, only what follows its first
    // blank remains. So "poutlook.exe calendar" gives "calendar", while "\Windows\poutlook.exe x"
    // stays whole.
    std::u16string command;
};

std::vector<ShortcutCase> shortcut_cases() {
    std::vector<std::pair<std::u16string, std::u16string>> eight, nine;
    // Builds two chains, :N1 to :N2 and so on, ending in deep.exe at :N8 or at :N9. Eight lookups
    // reach the program in the first; in the second the eighth yields only :N9, and the target
    // stays empty. The command is :n2 in both, since it follows a single step.
    for (int i = 1; i <= 9; ++i) {
        std::u16string name = u":N";
        append_int(name, i);
        std::u16string next = u":N";
        append_int(next, i + 1);
        if (i <= 8)
            eight.emplace_back(name, i == 8 ? u"\\Windows\\deep.exe" : next);
        nine.emplace_back(name, i == 9 ? u"\\Windows\\deep.exe" : next);
    }
    // The number before '#' need not match the text: 22 stands before the 19 characters of
    // \Windows\camera.exe. For the target, '?' and what follows are cut before a name is looked
    // up, so :A?q finds :A, then :B?x finds :B; the command keeps the '?', as in :b?x.
    return {
        {"plain path", "22#\\Windows\\camera.exe", {}, u"\\windows\\camera.exe", u"\\Windows\\camera.exe"},
        {"line end after the path",
         "20#\\Windows\\Tmail.exe\r\n",
         {},
         u"\\windows\\tmail.exe",
         u"\\Windows\\Tmail.exe"},
        {"quoted path with blanks and arguments",
         "51#\"\\Program Files\\Parlet\\Parlet.exe\" -service SMS",
         {},
         u"\\program files\\parlet\\parlet.exe",
         u"\\Program Files\\Parlet\\Parlet.exe"},
        {"bare program name", "10#camera.exe", {}, u"\\windows\\camera.exe", u"camera.exe"},
        {"unterminated quote keeps the command whole",
         "9#\"\\Windows\\a b.exe -x",
         {},
         u"\\windows\\\"\\windows\\a b.exe -x",
         u"\"\\Windows\\a b.exe -x"},
        {"UTF-16LE file",
         utf16le("23#\\Windows\\repllog.exe"),
         {},
         u"\\windows\\repllog.exe",
         u"\\Windows\\repllog.exe"},
        {"no #", "\\Windows\\camera.exe", {}, u"", u""},
        {"empty command", "0#", {}, u"", u""},
        {"registered quoted path with arguments",
         "4#:APP",
         {{u":APP", u"\"\\Program Files\\X\\x.exe\" -a"}},
         u"\\program files\\x\\x.exe",
         u"files\\x\\x.exe\" -a"},
        {"a name leading to a name, '?' cut",
         "5#:A?q",
         {{u":A", u":B?x"}, {u":B", u"poutlook.exe calendar"}},
         u"\\windows\\poutlook.exe",
         u":b?x"},
        {"calendar command word",
         "11#:MSCALENDAR",
         {{u":MSCALENDAR", u"poutlook.exe calendar"}},
         u"\\windows\\poutlook.exe",
         u"calendar"},
        {"tasks command word",
         "8#:MSTASKS",
         {{u":MSTASKS", u"poutlook.exe Tasks"}},
         u"\\windows\\poutlook.exe",
         u"tasks"},
        {"registered full path keeps its blank",
         "9#:OUTLOOK",
         {{u":OUTLOOK", u"\\Windows\\poutlook.exe x"}},
         u"\\windows\\poutlook.exe",
         u"\\windows\\poutlook.exe x"},
        {"unregistered name", "6#:NONE", {}, u"", u""},
        {"cycle of names ends", "4#:C1", {{u":C1", u":C2"}, {u":C2", u":C1"}}, u"", u":c2"},
        {"eight names are followed", "4#:N1", eight, u"\\windows\\deep.exe", u":n2"},
        {"a ninth name is not", "4#:N1", nine, u"", u":n2"},
        {"file over 64 KiB", "22#\\Windows\\camera.exe" + std::string(70000, ' '), {}, u"", u""},
    };
}

class ShortcutReaders : public testing::TestWithParam<ShortcutCase> {
protected:
    // googletest builds a new fixture for each row, so names registered by one row are gone in the
    // next, and several rows can reuse the same shortcut path.
    TempDevice device_;
};

TEST_P(ShortcutReaders, ResolveTargetAndCommandWord) {
    const ShortcutCase& c = GetParam();
    ASSERT_TRUE(device_.write_file(SHORTCUT, c.file));
    // The command is stored in a value named "1" under a key named after the registered name,
    // colon included.
    for (const auto& [name, command] : c.names)
        ASSERT_TRUE(registry_set_string(RAI + name, u"1", command));
    EXPECT_EQ(resolve_shortcut_target(SHORTCUT), c.target);
    EXPECT_EQ(resolve_shortcut_command(SHORTCUT), c.command);
    // The platform's reader finds the same program, as written.
    EXPECT_EQ(to_lower(shortcut_file_target(SHORTCUT)), c.target);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortcutReaders, testing::ValuesIn(shortcut_cases()),
                         [](const testing::TestParamInfo<ShortcutCase>& info) {
                             // googletest accepts only letters, digits and underscores here and
                             // needs unique names: "no #" becomes "no__". Two descriptions that
                             // differ only in punctuation would clash.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A missing file gets the same empty answer from all three readers as a shortcut without '#'.
TEST(ShortcutReadersMissing, MissingFileAnswersEmpty) {
    TempDevice device;
    EXPECT_EQ(resolve_shortcut_target(u"\\Windows\\none.lnk"), u"");
    EXPECT_EQ(resolve_shortcut_command(u"\\Windows\\none.lnk"), u"");
    EXPECT_EQ(shortcut_file_target(u"\\Windows\\none.lnk"), u"");
}

using ShortcutCache = ServicesTest;

// The first resolution of a path stands for the whole run, a failed one too.
TEST_F(ShortcutCache, ReadsEachPathOnce) {
    const std::u16string other = u"\\Windows\\Start Menu\\Programs\\Broken.lnk";
    ASSERT_TRUE(device_.write_file(SHORTCUT, "22#\\Windows\\camera.exe"));
    // There is no '#', so this path resolves to nothing, and that empty answer is what gets
    // cached.
    ASSERT_TRUE(device_.write_file(other, "no command"));
    EXPECT_EQ(services().cached_shortcut_target(SHORTCUT), u"\\windows\\camera.exe");
    EXPECT_EQ(services().cached_shortcut_target(other), u"");
    // Both files now name a valid program, so a repeated read would change both answers.
    ASSERT_TRUE(device_.write_file(SHORTCUT, "22#\\Windows\\iexplore.exe"));
    ASSERT_TRUE(device_.write_file(other, "22#\\Windows\\iexplore.exe"));
    EXPECT_EQ(services().cached_shortcut_target(SHORTCUT), u"\\windows\\camera.exe");
    EXPECT_EQ(services().cached_shortcut_target(other), u"");
    // The uncached reader sees the new program, which proves that the rewrite took effect and that
    // the old answers came from the cache.
    EXPECT_EQ(services().shortcut_target(SHORTCUT), u"\\windows\\iexplore.exe");
}

}  // namespace
