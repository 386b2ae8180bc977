// Which bytes make a language: the UTF-16 mark decides the decoding whatever the length, and a
// file without a single entry is no language, so the choice goes on to the next file.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "foundation/archive.h"
#include "foundation/conversions.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "framework/skin/language_table.h"
#include "framework/skin/skin_choice.h"
#include "tests/skin/skin_fixture.h"

namespace {

using namespace std::string_literals;

// "K=" and the letters ZHE and ZE, as UTF-16 after the mark.
const std::string WIDE_ENTRY =
    "\xFF\xFE"
    "K\0=\0\x16\x04\x17\x04"s;

struct FileCase {
    const char* what;
    std::string bytes;
    bool loads;
    const char16_t* k_text;  // what K translates to once loaded
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.what; }

class LanguageFile : public testing::TestWithParam<FileCase> {};

TEST_P(LanguageFile, LoadsOnlyWithAnEntry) {
    const FileCase& c = GetParam();
    LanguageTable table;
    MemoryReader before(ByteBuffer("K=before\n", 9));
    ASSERT_TRUE(table.load_from(before, u"before.lng"));
    MemoryReader reader(ByteBuffer(c.bytes.data(), static_cast<int>(c.bytes.size())));
    EXPECT_EQ(table.load_from(reader, u"case.lng"), c.loads);
    EXPECT_EQ(table.file_name, c.loads ? u"case.lng" : u"before.lng") << "a refused file keeps the table";
    EXPECT_EQ(table.translate(u"K"), c.k_text);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LanguageFile,
    testing::Values(FileCase{"utf16", WIDE_ENTRY, true, u"\u0416\u0417"},
                    FileCase{"utf16 cut in the middle of a unit", WIDE_ENTRY + "\x0A", true, u"\u0416\u0417"},
                    FileCase{"utf16 cut before its last unit", WIDE_ENTRY.substr(0, 9), true, u"\u0416"},
                    FileCase{"odd single-byte text", "K=abc", true, u"abc"},
                    FileCase{"mark only", "\xFF\xFE"s, false, u"before"},
                    FileCase{"mark and one byte", "\xFF\xFE\x41"s, false, u"before"},
                    FileCase{"empty", "", false, u"before"}, FileCase{"blank lines", " \r\n\t\r\n", false, u"before"},
                    FileCase{"lines of no key", "=orphan\r\n=x", false, u"before"}),
    [](const testing::TestParamInfo<FileCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

const std::u16string KEY = u"HKEY_CURRENT_USER\\Software\\Orvane\\Brisavel";

class LanguageChoice : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        setenv("LC_ALL", "en_US.UTF-8", 1);
        app_ = expand_path(u"%app_path%");
        ASSERT_FALSE(app_.empty());
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        SkinFixture::TearDown();
    }
    void put(const std::u16string& name, const std::string& bytes) {
        ASSERT_TRUE(device_.write_file(app_ + u"\\" + name, bytes));
    }
    std::u16string app_;
};

TEST_F(LanguageChoice, AnEntrylessEnglishGivesWayToTheNextFile) {
    const std::string russian =
        "\xFF\xFE"
        "C\0=\0\x1E\x04\x42\x04\x3C\x04\x35\x04\x3D\x04\x30\x04"s;
    for (const std::string& english : {""s, "\r\n\r\n"s, "\xFF\xFE"s, "=\n=\n"s}) {
        SCOPED_TRACE(testing::PrintToString(english));
        put(u"english.lng", english);
        put(u"russian.lng", russian);
        LogCapture capture(device_);
        ASSERT_TRUE(load_current_language(properties_, u"Brisavel"));
        EXPECT_EQ(base_name(properties_.file_name), u"russian");
        EXPECT_EQ(properties_.translate(u"C"), u"\u041E\u0442\u043C\u0435\u043D\u0430");
        const std::string text = capture.text();
        EXPECT_NE(text.find("LanguageTable::load no entry {%app_path%/english.lng}\n"), std::string::npos) << text;
    }
}

TEST_F(LanguageChoice, ATruncatedUtf16FileIsReadAsUtf16) {
    put(u"english.lng", WIDE_ENTRY + "\x0A");
    ASSERT_TRUE(load_current_language(properties_, u"Brisavel"));
    EXPECT_EQ(to_lower(properties_.file_name), u"%app_path%/english.lng");
    EXPECT_EQ(properties_.translate(u"K"), u"\u0416\u0417");
}

TEST_F(LanguageChoice, OnlyEntrylessFilesLoadNoLanguage) {
    put(u"english.lng", "");
    put(u"other.lng", "\r\n");
    EXPECT_FALSE(load_current_language(properties_, u"Brisavel"));
}

TEST_F(LanguageChoice, PickingAnEntrylessFileChangesNothing) {
    put(u"english.lng", "Cancel=Cancel\n");
    put(u"broken.lng", "");
    ASSERT_TRUE(load_current_language(properties_, u"Brisavel"));
    std::vector<MenuItem> rows;
    EXPECT_FALSE(on_language_command(properties_, u"Brisavel", u"Language#broken", rows, u"MenuElement"));
    EXPECT_EQ(properties_.translate(u"Cancel"), u"Cancel");
    std::u16string remembered = u"<none>";
    registry_get_string(KEY, u"Language", remembered);
    EXPECT_EQ(remembered, u"<none>");
}

}  // namespace
