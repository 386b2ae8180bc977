#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, RoundTripsEveryPlane) {
    const std::u16string texts[] = {u"", u"plain", u"\u00e9\u0416\u20ac", u"\U0001F600 smile", u"\uFFFD"};
    for (const std::u16string& text : texts)
        EXPECT_EQ(from_utf8(to_utf8(text)), text);
    // Pins the exact bytes, since a round trip alone would also pass if both functions shared a
    // mistake.
    EXPECT_EQ(to_utf8(u"\u0416\U0001F600"), "\xd0\x96\xf0\x9f\x98\x80");
}

// Each rejected byte gives its own replacement, so the three bytes E0 80 AF give three, and
// decoding resumes at the next byte.
TEST(Utf8, BrokenInputBecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},                            // a lone continuation byte
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // an overlong '/'
        {"\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},            // another overlong form
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xe2\x82", u"\uFFFD\uFFFD"},                      // cut short
        {"\xff", u"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(from_utf8(c.bytes), c.text);
    EXPECT_EQ(to_utf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");  // an unpaired surrogate
    EXPECT_EQ(to_utf8(std::u16string(1, char16_t(0xDC00))), "\xef\xbf\xbd");
}

// ASCII runs are taken several bytes at a time: a multi-byte or broken sequence at any place in
// runs of any length, and the ASCII after it, come out as one by one.
TEST(Utf8, AsciiRunsOfAnyLengthAroundOtherSequences) {
    const struct {
        std::string bytes;
        std::u16string text;
    } inserts[] = {
        {"\xc3\xa9", u"\u00e9"}, {"\xf0\x9f\x98\x80", u"\U0001F600"}, {"\x80", u"\uFFFD"}, {"\x7f", u"\x7f"}};
    const std::string ascii = "The quick brown fox jumps over";
    for (const auto& insert : inserts)
        for (std::size_t length = 0; length <= ascii.size(); ++length)
            for (std::size_t at = 0; at <= length; ++at) {
                const std::string before = ascii.substr(0, at), after = ascii.substr(at, length - at);
                const std::u16string expected = std::u16string(before.begin(), before.end()) + insert.text +
                                                std::u16string(after.begin(), after.end());
                EXPECT_EQ(from_utf8(before + insert.bytes + after), expected) << length << " " << at;
                const std::string bytes = before + insert.bytes + after;
                std::u16string written(bytes.size() + 1, u'-');
                const char16_t* end = utf8_to_utf16(bytes, written.data());
                EXPECT_EQ(written.substr(0, static_cast<std::size_t>(end - written.data())), expected);
                EXPECT_EQ(written.substr(expected.size()), std::u16string(bytes.size() + 1 - expected.size(), u'-'));
            }
}

}  // namespace
