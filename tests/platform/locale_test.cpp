#include "platform/locale.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/case_map.h"
#include "platform/kernel.h"
#include "platform/utf8.h"
#include "tests/support/locale_environment.h"

namespace {

// GetTimeFormatW or GetDateFormatW.
using FormatCall = int (*)(LCID, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int);

// One row of a time or date table: a language's text of a moment by its own picture.
struct TextCase {
    // The low ten bits hold the language and the bits above them the variant: 0x0409 and 0x0809
    // are both language 0x09, in variants 1 and 2.
    LANGID language;
    DWORD flags;
    // Points to a local of the calling test, which outlives the call of expect_texts.
    const SYSTEMTIME* when;
    std::u16string text;
};

// Formats every row and goes on after a mismatch, so one run shows all the wrong languages.
void expect_texts(FormatCall format, std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        char16_t buffer[128];
        // With a null picture the flags choose among the pictures of the language itself.
        const int length = format(MAKELCID(c.language, SORT_DEFAULT), c.flags, c.when, nullptr, buffer, 128);
        // Drops the terminator from the length. After a failure the buffer was perhaps never
        // written, so a marker text that matches no row takes its place.
        const std::u16string text =
            length > 0 ? std::u16string(buffer, static_cast<std::size_t>(length - 1)) : u"<failed>";
        EXPECT_EQ(text, c.text) << to_utf8(c.text);
    }
}

TEST(Locale, UserLanguageFromTheEnvironment) {
    // The fields stand in order of rank: all wins over messages, and messages over lang. An empty
    // value counts as unset, as the last row shows. An encoding or modifier after the name is
    // ignored, a language without a country gets its main variant, and an unknown one falls back
    // to US English.
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        LANGID id;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0x0409},
        {nullptr, nullptr, "C", 0x0409},
        {nullptr, nullptr, "POSIX", 0x0409},
        {nullptr, nullptr, "xx_YY.UTF-8", 0x0409},
        {nullptr, nullptr, "ru_RU.UTF-8", 0x0419},
        {nullptr, nullptr, "en_GB.UTF-8", 0x0809},
        {nullptr, nullptr, "en_US", 0x0409},
        {nullptr, nullptr, "de", 0x0407},
        {nullptr, nullptr, "de_AT.UTF-8@euro", 0x0C07},
        {nullptr, nullptr, "lv_LV.UTF-8", 0x0426},
        {nullptr, nullptr, "pt_BR.UTF-8", 0x0416},
        {nullptr, nullptr, "pt_PT.UTF-8", 0x0816},
        {nullptr, nullptr, "iw_IL.UTF-8", 0x040D},  // the old code of Hebrew
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", 0x040C},
        {"uk_UA.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", 0x0422},
        {"", "", "it_IT.UTF-8", 0x0410},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so that every row is judged by its own three values.
        LocaleEnvironment environment(c.all, c.messages, c.lang);
        // Streaming a null char pointer is undefined, hence the substitute text.
        EXPECT_EQ(GetUserDefaultLangID(), c.id) << (c.lang ? c.lang : "(unset)");
    }
}

TEST(Locale, TimeTexts) {
    // 13:05:09 tells the 12-hour from the 24-hour clock and shows whether minutes and seconds are
    // padded to two digits.
    const SYSTEMTIME afternoon{2026, 12, 6, 26, 13, 5, 9, 0};
    // Hour 0 is the edge case: 12 on a 12-hour clock, and "00" or "0" on a 24-hour one, depending
    // on the language.
    const SYSTEMTIME midnight{2026, 12, 6, 26, 0, 7, 0, 0};
    expect_texts(GetTimeFormatW, {
                                     {0x0409, 0, &afternoon, u"1:05:09 PM"},
                                     {0x0409, TIME_NOSECONDS, &afternoon, u"1:05 PM"},
                                     {0x0409, TIME_NOSECONDS, &midnight, u"12:07 AM"},
                                     {0x0409, TIME_NOSECONDS | TIME_NOTIMEMARKER, &afternoon, u"1:05"},
                                     {0x0409, TIME_NOSECONDS | TIME_FORCE24HOURFORMAT, &afternoon, u"13:05"},
                                     {0x0409, TIME_NOMINUTESORSECONDS, &afternoon, u"1 PM"},
                                     {0x0809, TIME_NOSECONDS, &afternoon, u"13:05"},
                                     {0x0407, TIME_NOSECONDS, &midnight, u"00:07"},
                                     {0x0419, TIME_NOSECONDS, &midnight, u"0:07"},
                                     {0x0419, 0, &afternoon, u"13:05:09"},
                                 });
    char16_t buffer[128];
    // Hour 24 is out of range, so the call has to refuse it and not wrap it to midnight.
    const SYSTEMTIME bad{2026, 12, 6, 26, 24, 0, 0, 0};
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &bad, nullptr, buffer, 128), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // "1:05 PM" has 7 characters and the terminator makes 8. A null buffer of size 0 only asks for
    // that number, while a buffer of 7 is one short and fails.
    EXPECT_EQ(GetTimeFormatW(0x0409, TIME_NOSECONDS, &afternoon, nullptr, nullptr, 0), 8);  // the size needed
    EXPECT_EQ(GetTimeFormatW(0x0409, TIME_NOSECONDS, &afternoon, nullptr, buffer, 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Letters in quotes are copied as they are, so the "h" isn't read as an hour: "13h05" is 5
    // characters, and 6 with the terminator.
    EXPECT_EQ(GetTimeFormatW(0x0409, 0, &afternoon, u"HH'h'mm", buffer, 128), 6);
    EXPECT_EQ(std::u16string(buffer), u"13h05");
}

TEST(Locale, DateTexts) {
    // A weekday of 0 would mean Sunday, but this day is a Saturday, so a call that trusted the
    // field would write the wrong name.
    const SYSTEMTIME day{2026, 12, 0 /* the weekday is worked out */, 26, 10, 0, 0, 0};
    // Day 2 of month 3 shows the order of day and month as well as the padding, and the day is a
    // Sunday.
    const SYSTEMTIME march{2008, 3, 0, 2, 0, 0, 0, 0};
    expect_texts(GetDateFormatW,
                 {
                     {0x0409, DATE_SHORTDATE, &day, u"12/26/2026"},
                     {0x0409, DATE_LONGDATE, &day, u"Saturday, December 26, 2026"},
                     {0x0809, DATE_SHORTDATE, &march, u"02/03/2008"},
                     {0x0809, DATE_LONGDATE, &march, u"02 March 2008"},
                     {0x0407, DATE_SHORTDATE, &march, u"02.03.2008"},
                     {0x0407, DATE_LONGDATE, &march, u"Sonntag, 2. M\u00e4rz 2008"},
                     {0x040C, DATE_LONGDATE, &day, u"samedi 26 d\u00e9cembre 2026"},
                     {0x0419, DATE_LONGDATE, &day, u"26 \u0434\u0435\u043a\u0430\u0431\u0440\u044f 2026 \u0433."},
                     {0x0C0A, DATE_LONGDATE, &march, u"domingo, 2 de marzo de 2008"},
                     {0x0415, DATE_LONGDATE, &march, u"2 marca 2008"},
                     {0x0422, DATE_LONGDATE, &day, u"26 грудня 2026 р."},
                     {0x041D, DATE_SHORTDATE, &march, u"2008-03-02"},
                     {0x0416, DATE_LONGDATE, &march, u"domingo, 2 de março de 2008"},
                     {0x0816, DATE_SHORTDATE, &march, u"02/03/2008"},  // no table of its own: that of the language
                 });
    char16_t buffer[128];
    // 2007 is no leap year, so 29 February doesn't exist and the call fails.
    const SYSTEMTIME bad{2007, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_SHORTDATE, &bad, nullptr, buffer, 128), 0);
    // The picture wins over the language's own and gives two-digit year, short month and short
    // weekday: 10 characters and the terminator.
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &day, u"yy-MMM-ddd", buffer, 128), 11);
    EXPECT_EQ(std::u16string(buffer), u"26-Dec-Sat");
}

// Languages without pictures of the phone's own write those of their locale, not US English.
TEST(Locale, EveryLanguageWritesItsOwnTexts) {
    const SYSTEMTIME afternoon{2026, 12, 6, 26, 13, 5, 9, 0};
    const SYSTEMTIME march{2008, 3, 0, 2, 0, 0, 0, 0};
    // The marker can differ in case and place: lower case after the time in one row, before the
    // time and in its own script in others. The Finnish row parts the hours, minutes and seconds
    // with dots.
    expect_texts(GetTimeFormatW, {
                                     {0x0C09, TIME_NOSECONDS, &afternoon, u"1:05 pm"},  // a blank, not U+202F
                                     {0x0412, 0, &afternoon, u"\uc624\ud6c4 1:05:09"},
                                     {0x040B, 0, &afternoon, u"13.05.09"},
                                     {0x0404, TIME_NOSECONDS, &afternoon, u"\u4e0b\u53481:05"},
                                 });
    // Inside a date the month can take another grammatical form than it has alone. The Greek
    // December here is the genitive, while LOCALE_SMONTHNAME12 below expects the nominative.
    expect_texts(GetDateFormatW, {
                                     {0x040B, DATE_SHORTDATE, &march, u"2.3.2008"},
                                     {0x040B, DATE_LONGDATE, &march, u"sunnuntai 2. maaliskuuta 2008"},
                                     {0x040E, DATE_SHORTDATE, &march, u"2008. 03. 02."},
                                     {0x0411, DATE_LONGDATE, &march, u"2008\u5e743\u67082\u65e5\u65e5\u66dc\u65e5"},
                                     {0x0408, DATE_LONGDATE, &afternoon,
                                      u"\u03a3\u03ac\u03b2\u03b2\u03b1\u03c4\u03bf 26 "
                                      u"\u0394\u03b5\u03ba\u03b5\u03bc\u03b2\u03c1\u03af\u03bf\u03c5 2026"},
                                     {0x0426, DATE_LONGDATE, &march, u"sv\u0113tdiena, 2008. gada 2. marts"},
                                     {0x0C09, DATE_SHORTDATE, &march, u"2/3/2008"},
                                 });
    // One fact of a language, asked for by its type. Numbers come back as text too: the first day
    // of the week counts from Monday as 0, so "6" is Sunday.
    struct InfoCase {
        LANGID language;
        LCTYPE type;
        std::u16string text;
    } cases[] = {
        {0x040B, LOCALE_SDAYNAME1, u"maanantai"},
        {0x040B, LOCALE_SNATIVELANGNAME, u"suomi"},
        {0x040B, LOCALE_SENGLANGUAGE, u"Finnish"},
        {0x040B, LOCALE_STIME, u"."},
        {0x040B, LOCALE_SDATE, u"."},
        {0x0408, LOCALE_SMONTHNAME12, u"\u0394\u03b5\u03ba\u03ad\u03bc\u03b2\u03c1\u03b9\u03bf\u03c2"},
        {0x0411, LOCALE_SABBREVDAYNAME7, u"\u65e5"},
        {0x0411, LOCALE_IFIRSTDAYOFWEEK, u"6"},
        {0x0407, LOCALE_IFIRSTDAYOFWEEK, u"0"},
        {0x0C09, LOCALE_SISO3166CTRYNAME, u"AU"},
        {0x0C09, LOCALE_SISO639LANGNAME, u"en"},
        {0x0407, LOCALE_SDECIMAL, u","},
        {0x0419, LOCALE_SMONTHNAME1 + 2, u"\u043c\u0430\u0440\u0442"},
    };
    for (const InfoCase& c : cases) {
        char16_t buffer[128];
        // The types of the month names follow each other, so LOCALE_SMONTHNAME1 + 2 asks for
        // March.
        const int length = GetLocaleInfoW(MAKELCID(c.language, SORT_DEFAULT), c.type, buffer, 128);
        // Prints the language and the type in hex, the way the table writes the languages.
        EXPECT_EQ(length > 0 ? std::u16string(buffer) : u"<failed>", c.text) << std::hex << c.language << " " << c.type;
    }
}

// The C and POSIX locales need no locale data: they write US English.
TEST(Locale, CAndPosixWriteUsEnglish) {
    const SYSTEMTIME afternoon{2026, 12, 6, 26, 13, 5, 9, 0};
    // The name with an encoding must be treated like plain "C", so the suffix can't turn it into
    // an unknown locale.
    for (const char* lang : {"C", "POSIX", "C.UTF-8"}) {
        LocaleEnvironment environment(lang);
        char16_t buffer[128];
        ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &afternoon, nullptr, buffer, 128), 0) << lang;
        EXPECT_EQ(std::u16string(buffer), u"1:05:09 PM") << lang;
        ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &afternoon, nullptr, buffer, 128), 0) << lang;
        EXPECT_EQ(std::u16string(buffer), u"Saturday, December 26, 2026") << lang;
    }
}

TEST(Locale, DayNamesStartOnMonday) {
    // Fixes the user's language, as the calls below ask for LOCALE_USER_DEFAULT and expect English
    // names.
    LocaleEnvironment environment(nullptr, nullptr, "en_US.UTF-8");
    const std::u16string long_names[] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                         u"Friday", u"Saturday", u"Sunday"};
    // The name types run on from Monday, so day 6 is Sunday. This differs from wDayOfWeek, where 0
    // is Sunday.
    for (LCTYPE day = 0; day < 7; ++day) {
        char16_t buffer[128];
        ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1 + day, buffer, 128), 0);
        EXPECT_EQ(std::u16string(buffer), long_names[day]);
        ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + day, buffer, 128), 0);
        // In English the short name is the first three letters of the long one, so one table
        // serves both checks.
        EXPECT_EQ(std::u16string(buffer), long_names[day].substr(0, 3));
    }
    char16_t buffer[128];
    // The Russian name has 11 letters, and the terminator makes 12. The length counts UTF-16
    // units, not UTF-8 bytes.
    EXPECT_EQ(GetLocaleInfoW(0x0419, LOCALE_SDAYNAME1, buffer, 128), 12);
    EXPECT_EQ(std::u16string(buffer), u"\u043f\u043e\u043d\u0435\u0434\u0435\u043b\u044c\u043d\u0438\u043a");
    // Asks only for the size: "Monday" and its terminator need 7.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, nullptr, 0), 7);
    // The language id comes as four hex digits, so 5 with the terminator.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, buffer, 128), 5);
    EXPECT_EQ(std::u16string(buffer), u"0409");
    // A type that doesn't exist gives 0 and an error, not an empty text.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, buffer, 128), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Locale, CaseMappingCoversNonAsciiLetters) {
    struct Case {
        std::u16string lower;
        std::u16string upper;
    } cases[] = {
        {u"abc xyz 123 !", u"ABC XYZ 123 !"},
        {u"\u00e0\u00e9\u00ee\u00f5\u00fc\u00fe\u00ff", u"\u00c0\u00c9\u00ce\u00d5\u00dc\u00de\u0178"},  // Latin-1
        {u"\u0101\u010d\u0142\u0144\u0151\u017e", u"\u0100\u010c\u0141\u0143\u0150\u017d"},              // Extended-A
        {u"\u03b1\u03b2\u03c9\u03ac\u03ce", u"\u0391\u0392\u03a9\u0386\u038f"},                          // Greek
        {u"\u043f\u0440\u0438\u0432\u0435\u0442 \u0451\u0457\u045e",
         u"\u041f\u0420\u0418\u0412\u0415\u0422 \u0401\u0407\u040e"},
        {u"\u0491\u04e9", u"\u0490\u04e8"},              // Cyrillic beyond the basic block
        {u"\u00d7\u00f7\u00df", u"\u00d7\u00f7\u00df"},  // no case
        {u"\u0180\u1f00\ua641\u2c30\u2c81\uff41", u"\u0243\u1f08\ua640\u2c00\u2c80\uff21"},  // other scripts
        {u"\U00010428x\U0001044f", u"\U00010400X\U00010427"},                                // beyond the basic plane
        {u"\xd801", u"\xd801"},                                                              // a lone surrogate stays
    };
    for (const Case& c : cases) {
        std::u16string text = c.lower;
        EXPECT_EQ(CharUpperBuffW(text.data(), static_cast<DWORD>(text.size())), text.size());
        EXPECT_EQ(text, c.upper) << to_utf8(c.lower);
        EXPECT_EQ(CharLowerBuffW(text.data(), static_cast<DWORD>(text.size())), text.size());
        EXPECT_EQ(text, c.lower) << to_utf8(c.upper);
    }
    // ASCII, mapped apart from the tables in texts (four at a time and one by one), maps as each
    // character does alone, beside others and beside a character that is not ASCII.
    for (char16_t c = 0; c < 0x80; ++c) {
        std::u16string one(7, c);
        lower_text(one.data(), one.size());
        EXPECT_EQ(one, std::u16string(7, lower_char(c))) << int{c};
        upper_text(one.data(), one.size());
        EXPECT_EQ(one, std::u16string(7, upper_char(lower_char(c)))) << int{c};
        std::u16string mixed = {c, u'\u00e9', c, c, c, c};
        lower_text(mixed.data(), mixed.size());
        EXPECT_EQ(mixed, (std::u16string{lower_char(c), u'\u00e9', lower_char(c), lower_char(c), lower_char(c), lower_char(c)}))
            << int{c};
        EXPECT_EQ(fold_case(std::u16string(1, c)), std::u16string(1, lower_char(c))) << int{c};
    }
    std::u16string text = u"\u0444\u0430\u0439\u043b";
    EXPECT_EQ(CharUpperW(text.data()), text.data());
    EXPECT_EQ(text, u"\u0424\u0410\u0419\u041b");
    // A "pointer" with a zero high part is one character.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(std::uintptr_t{0x0436}))), 0x0416u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(CharLowerW(reinterpret_cast<LPWSTR>(std::uintptr_t{u'Q'}))),
              std::uintptr_t{u'q'});
    EXPECT_TRUE(IsCharUpperW(0x0416));
    EXPECT_TRUE(IsCharLowerW(0x00DF));
    EXPECT_FALSE(IsCharAlphaW(u'5'));
    EXPECT_TRUE(IsCharAlphaNumericW(u'5'));
    EXPECT_TRUE(IsCharAlphaW(0x05D0));
    EXPECT_TRUE(IsCharAlphaW(0x0915));  // Devanagari
    EXPECT_TRUE(IsCharUpperW(0x2C00));
    EXPECT_FALSE(IsCharUpperW(u'a'));
    EXPECT_TRUE(IsCharLowerW(0x2C30));
}

TEST(Locale, FoldedNamesCompareWithoutCase) {
    // Two names and whether they count as the same once folded.
    struct Case {
        std::u16string a;
        std::u16string b;
        bool same;
    } cases[] = {
        {u"Start Menu", u"START MENU", true},
        {u"\u039f\u0394\u039f\u03a3", u"\u03bf\u03b4\u03bf\u03c2", true},  // final sigma
        {u"\u0130stanbul", u"istanbul", true},
        {u"\u2c00\U00010400", u"\u2c30\U00010428", true},
        {u"stra\u00dfe", u"strasse", false},  // one character never becomes two
        {u"a", u"b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fold_case(c.a) == fold_case(c.b), c.same) << to_utf8(c.a) << " / " << to_utf8(c.b);
}

}  // namespace
