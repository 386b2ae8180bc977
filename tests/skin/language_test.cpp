#include "framework/skin/language_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/archive.h"
#include "framework/skin/properties.h"

namespace {

using Table = std::map<std::u16string, std::u16string>;

struct LngCase {
    const char16_t* text;
    Table expected;
};

class LanguageText : public testing::TestWithParam<LngCase> {};

// The whole map is compared, so a surplus key fails a case just as a missing one does.
TEST_P(LanguageText, Parses) { EXPECT_EQ(parse_language_text(GetParam().text), GetParam().expected); }

// Separators before a key are skipped, and the key then ends at "=" or at a blank. After a blank,
// further blanks are skipped and the rest of the line is the text, even if it starts with "=". So
// "key = word" ends the key at the first blank and yields "= word", while "key=word  " yields
// "word  ".
INSTANTIATE_TEST_SUITE_P(
    Lines, LanguageText,
    testing::Values(LngCase{u"  key=word  ", {{u"key", u"word  "}}},                  // trailing blanks kept
                    LngCase{u"key = word", {{u"key", u"= word"}}},                    // blank before "="
                    LngCase{u"key word here\r\n", {{u"key", u"word here"}}},          // blanks as the separator
                    LngCase{u"key=\nnext=1", {{u"key", u""}, {u"next", u"1"}}},       // empty text
                    LngCase{u"=orphan\nk=v", {{u"k", u"v"}}},                         // a line starting with "="
                    LngCase{u"last", {{u"last", u""}}},                               // key at the end of the file
                    LngCase{u"key   \nnext=2", {{u"key", u""}, {u"next", u"2"}}},     // blanks stop at the line end
                    LngCase{u"a=1\ra=2\r\n\r\n\tb=3", {{u"a", u"2"}, {u"b", u"3"}}},  // later wins; CR, CRLF, TAB
                    LngCase{u"k=\"quoted\" ; no comment", {{u"k", u"\"quoted\" ; no comment"}}}, LngCase{u"", {}},
                    LngCase{u" \r\n\t ", {}},
                    // Only blank, TAB, CR, LF, VT and FF separate; other Unicode spaces are text.
                    LngCase{u"\v\fk\v=x", {{u"k", u"=x"}}}, LngCase{u"no\u00A0break=1", {{u"no\u00A0break", u"1"}}},
                    LngCase{u"k \u00A0x", {{u"k", u"\u00A0x"}}},
                    LngCase{u"\u2003em=2\n\u3000k\u3000=3", {{u"\u2003em", u"2"}, {u"\u3000k\u3000", u"3"}}}));

// A source of the given bytes; a short one promises all of them but delivers only half.
class StringReader : public ByteReader {
public:
    explicit StringReader(std::string bytes, bool short_read = false)
        : bytes_(std::move(bytes)), delivered_(short_read ? bytes_.size() / 2 : bytes_.size()) {}
    // Each call copies from the first byte again, so this reader suits a loader that takes the
    // contents in one read.
    int read(void* buffer, int count) override {
        const int n = std::min<int>(count, static_cast<int>(delivered_));
        std::memcpy(buffer, bytes_.data(), static_cast<std::size_t>(n));
        return n;
    }
    int skip(int) override { return 0; }
    bool is_open() const override { return true; }
    int size() override { return static_cast<int>(bytes_.size()); }
    bool seek(int) override { return false; }
    int tell() override { return 0; }

private:
    // This member must stay declared before delivered_, whose initializer reads its size; members
    // are initialized in declaration order.
    std::string bytes_;
    std::size_t delivered_;
};

TEST(LanguageTable, AShortReadFailsAndKeepsTheTable) {
    LanguageTable table;
    StringReader good("A=first\n");
    ASSERT_TRUE(table.load_from(good, u"good.lng"));
    StringReader broken("B=second\nC=third\n", true);
    EXPECT_FALSE(table.load_from(broken, u"broken.lng"));
    EXPECT_EQ(table.file_name, u"good.lng");
    EXPECT_EQ(table.translate(u"A"), u"first");
    StringReader empty("");
    EXPECT_FALSE(table.load_from(empty, u"empty.lng")) << "a readable empty file is no language";
    EXPECT_EQ(table.file_name, u"good.lng");
    EXPECT_FALSE(table.load(u"\\no\\such\\file.lng"));
}

TEST(LanguageTable, DecodesUtf16AndSingleByteText) {
    LanguageTable table;
    // The length 10 is passed explicitly because the text holds zero bytes, at which a plain C
    // string would end. After the two-byte mark the low byte comes first, so 16 04 is U+0416.
    const std::string utf16(
        "\xFF\xFE"
        "K\0=\0\x16\x04\x17\x04",
        10);
    StringReader wide(utf16);
    ASSERT_TRUE(table.load_from(wide, u"w.lng"));
    EXPECT_EQ(table.translate(u"K"), u"\u0416\u0417");
    // With no mark in front, the bytes are taken one per character, and 0xE9 becomes U+00E9.
    StringReader latin("K=\xE9t\xE9");
    ASSERT_TRUE(table.load_from(latin, u"l.lng"));
    EXPECT_EQ(table.translate(u"K"), u"\u00E9t\u00E9");
}

TEST(LanguageTable, TranslateUsesTheLastLoadedTable) {
    EXPECT_EQ(translate(u"Cancel"), u"Cancel");
    {
        // The inner block ends the life of this object before the last check, which needs the
        // table to be gone.
        Properties properties;
        StringReader text("Cancel=Abbrechen\n");
        ASSERT_TRUE(properties.load_from(text, u"german.lng"));
        EXPECT_EQ(translate(u"Cancel"), u"Abbrechen");
        EXPECT_EQ(translate(u"cancel"), u"cancel") << "keys are case-sensitive; a missing key is itself";
    }
    EXPECT_EQ(translate(u"Cancel"), u"Cancel") << "a destroyed table is not used";
}

}  // namespace
