/*
 * Pins down how text is parsed into numbers, how numbers are formatted, and how the small text,
 * point and case helpers treat edge cases. The parsers return a pointer just past the number, or
 * null on failure, and the tables compare that pointer as an offset from the start of the text. An
 * out-of-range integer is still a success, with the value held at the nearest limit.
 */
#include "foundation/conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

// stop includes leading blanks and the sign: "  -42abc" gives 5, the index of the a. It has no
// meaning when value is none.
struct IntCase {
    std::u16string text;
    std::optional<int> value;  // none: the parse fails
    std::size_t stop;          // position after the number
};

TEST(ParseInt, GrammarAndStopPosition) {
    // A number beyond the range still consumes all its digits: the last case stops at 21, the sign
    // and 20 digits, so parsing can go on behind it.
    const IntCase cases[] = {
        {u"  -42abc", -42, 5},
        {u"+7", 7, 2},
        {u"0012", 12, 4},
        {u"\t\n 9 ", 9, 4},
        {u"-", std::nullopt, 0},
        {u"+", std::nullopt, 0},
        {u"   ", std::nullopt, 0},
        {u"", std::nullopt, 0},
        {u"abc", std::nullopt, 0},
        {u"- 5", std::nullopt, 0},
        {u"\u0663", std::nullopt, 0},  // a digit of another script is no decimal digit here
        {u"2147483647", INT_MAX, 10},
        {u"-2147483648", INT_MIN, 11},
        {u"2147483648", INT_MAX, 10},
        {u"-99999999999999999999", INT_MIN, 21},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        int out = 12345;
        const char16_t* first = c.text.data();
        const char16_t* end = parse_int(first, first + c.text.size(), out);
        if (!c.value) {
            EXPECT_EQ(end, nullptr);
            continue;
        }
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(out, *c.value);
        EXPECT_EQ(static_cast<std::size_t>(end - first), c.stop);
    }
}

TEST(ParseInt, NoDigitStoresZero) {
    const std::u16string text = u"abc";
    int out = 5;
    EXPECT_EQ(parse_int(text.data(), text.data() + text.size(), out), nullptr);
    // A default placed in out beforehand does not survive a failed parse.
    EXPECT_EQ(out, 0);
}

TEST(ToInt, TrailingTextIsAllowedLeadingIsNot) {
    int out = 0;
    // to_int reports no stop position, so its caller cannot tell "12abc" from "12".
    EXPECT_TRUE(to_int(u"12abc", out));
    EXPECT_EQ(out, 12);
    EXPECT_FALSE(to_int(u"x12", out));
}

struct DoubleCase {
    std::u16string text;
    std::optional<double> value;
    std::size_t stop;
};

TEST(ParseDouble, GrammarAndStopPosition) {
    // The dot belongs to the number even without digits after it, so "5.x" stops at 2 and "5x" at
    // 1. A blank is accepted after the e, as in "1e 5". An e without digits fails the whole parse
    // and does not fall back to the 5 before it.
    const DoubleCase cases[] = {
        {u"-1.5e2", -150.0, 6},  {u".5", 0.5, 2},          {u"5.", 5.0, 2},          {u"5.x", 5.0, 2},
        {u"5x", 5.0, 1},         {u"5.e3", 5000.0, 4},     {u"1e 5", 100000.0, 4},   {u"2E-1", 0.2, 4},
        {u"  +3.25", 3.25, 7},   {u"5e", std::nullopt, 0}, {u"e5", std::nullopt, 0}, {u".", std::nullopt, 0},
        {u"-", std::nullopt, 0}, {u"", std::nullopt, 0},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        double out = -7.0;
        const char16_t* first = c.text.data();
        const char16_t* end = parse_double(first, first + c.text.size(), out);
        if (!c.value) {
            EXPECT_EQ(end, nullptr);
            continue;
        }
        ASSERT_NE(end, nullptr);
        EXPECT_DOUBLE_EQ(out, *c.value);
        EXPECT_EQ(static_cast<std::size_t>(end - first), c.stop);
    }
}

TEST(ParseDouble, FailedExponentStoresNothing) {
    const std::u16string text = u"5e";
    double out = -7.0;
    EXPECT_EQ(parse_double(text.data(), text.data() + text.size(), out), nullptr);
    // Unlike parse_int, which stores 0 when it fails, this leaves out as it was although the 5 had
    // been read.
    EXPECT_EQ(out, -7.0);
}

TEST(FormatNumbers, AsPrintfWould) {
    EXPECT_EQ(format_int(-3), "-3");
    EXPECT_EQ(format_int(0), "0");
    EXPECT_EQ(format_int(INT_MIN), "-2147483648");
    EXPECT_EQ(format_double(0.5), "0.500000");
    EXPECT_EQ(format_double(2.0 / 3.0), "0.666667");
    EXPECT_EQ(format_double(-1.25), "-1.250000");
    // 301 digits stand before the dot, then the dot and six decimals.
    EXPECT_EQ(format_double(1e300).size(), 301u + 7u);
}

TEST(BuildText, AppendsAndWidens) {
    std::string narrow;
    EXPECT_EQ(append_point(narrow, {3, -4}), "3 -4");
    std::u16string wide = u"n=";
    EXPECT_EQ(append_int(wide, -12), u"n=-12");
    // Bytes are widened one by one and not decoded as UTF-8: C4 becomes U+00C4.
    EXPECT_EQ(append_text(wide, "\xC4x"), u"n=-12\u00C4x");
    std::u16string widened;
    // The length is passed explicitly, so the zero in the middle is copied and does not end the
    // text.
    widen_chars("a\0b", 3, widened);
    EXPECT_EQ(widened, std::u16string(u"a\0b", 3));
    EXPECT_EQ(std::u16string(wide_view(u"abc")), u"abc");
    EXPECT_TRUE(narrow_view(nullptr).empty());
}

TEST(Numeric, ClampAndDividePoint) {
    EXPECT_EQ(clamp(0.2, 0.001, 0.1), 0.1);
    EXPECT_EQ(clamp(0.0, 0.001, 0.1), 0.001);
    EXPECT_EQ(clamp(0.05, 0.001, 0.1), 0.05);
    // The quotient is cut towards zero: -7 / 2 = -3.5 gives -3, where rounding down would give -4.
    EXPECT_EQ(divide_point({7, -7}, 2.0), (IntPoint{3, -3}));
    EXPECT_EQ(divide_point({480, 640}, 2.0), (IntPoint{240, 320}));
}

TEST(CaseMapping, CoversNonAsciiLetters) {
    EXPECT_EQ(to_lower(u"ABC \u0416\u00C4"), u"abc \u0436\u00E4");
    EXPECT_EQ(to_upper(u"abc \u0436"), u"ABC \u0416");
    EXPECT_EQ(to_lower(u""), u"");
}

}  // namespace
