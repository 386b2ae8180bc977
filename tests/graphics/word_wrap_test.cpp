#include "framework/graphics/word_wrap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Extents of a font in which every code unit is 10 pixels wide.
std::vector<int> tens(std::u16string_view text) {
    std::vector<int> e;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Extents are running totals, not single widths: three units give 10, 20, 30.
        e.push_back(static_cast<int>(10 * (i + 1)));
    }
    return e;
}

TEST(WordWrap, BreaksByTheRules) {
    struct Case {
        const char* what;
        std::u16string text;
        int max_width;
        int first_offset;
        std::vector<TextLine> want;
    };
    // Each wanted pair is a start and a length. At width 50 "abc d" fits, but the break goes back
    // to the blank, which is dropped: {0, 3}, then {4, 3}.
    const Case cases[] = {
        {"at the blank", u"abc def", 50, 0, {{0, 3}, {4, 3}}},
        {"fits whole", u"abc def", 70, 0, {{0, 7}}},
        {"the blank fits but not the last letter", u"abc def", 69, 0, {{0, 3}, {4, 3}}},
        {"the first blank stays, the second goes", u"abc  def", 40, 0, {{0, 4}, {5, 3}}},
        {"a word wider than a line is cut", u"abcdefg", 30, 0, {{0, 3}, {3, 3}, {6, 1}}},
        {"line feed", u"ab\ncd", 100, 0, {{0, 2}, {3, 2}}},
        {"trailing line feed", u"ab\n", 100, 0, {{0, 2}, {3, 0}}},
        {"first offset pushes the word down", u"abc", 50, 45, {{0, 0}, {0, 3}}},
        {"empty", u"", 50, 0, {{0, 0}}},
        {"zero-width space breaks", u"ab\u200Bcd", 30, 0, {{0, 2}, {3, 2}}},
        {"a line keeps one unit when nothing fits", u"abc", 5, 0, {{0, 1}, {1, 1}, {2, 1}}},
        {"a word wider than a line is cut where it stands", u"ab cdefgh", 40, 0, {{0, 4}, {4, 4}, {8, 1}}},
        {"offset counts only on the first line", u"abc def ghi", 50, 20, {{0, 3}, {4, 3}, {8, 3}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap_lines(c.text, c.max_width, tens(c.text), c.first_offset), c.want) << c.what;
    }
}

TEST(WordWrap, ShortExtentsDoNotReadPastThem) {
    const std::u16string text = u"abc def";
    const std::vector<int> few{10, 20};
    EXPECT_FALSE(wrap_lines(text, 15, few, 0).empty());
    // With no extents at all, the text comes back as one line whatever the width.
    EXPECT_EQ(wrap_lines(text, 15, {}, 0), (std::vector<TextLine>{{0, 7}}));
}

}  // namespace
