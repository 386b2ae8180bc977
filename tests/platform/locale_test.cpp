#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/kernel.h"
#include "platform/utf8.h"

namespace {

// Sets the locale variables for one test and puts the old ones back afterwards.
class LocaleEnvironment {
public:
    LocaleEnvironment(const char* all, const char* messages, const char* lang) {
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(kNames[i]);
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        set(0, all);
        set(1, messages);
        set(2, lang);
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 3; ++i)
            set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
    }

private:
    static void set(int i, const char* value) {
        if (value)
            setenv(kNames[i], value, 1);
        else
            unsetenv(kNames[i]);
    }
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];
};

// GetTimeFormatW or GetDateFormatW.
using FormatCall = int (*)(LCID, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int);

// One row of a time or date table: a language's text of a moment by its own picture.
struct TextCase {
    LANGID language;
    DWORD flags;
    const SYSTEMTIME* when;
    std::u16string text;
};

void expect_texts(FormatCall format, std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        char16_t buffer[128];
        const int length = format(MAKELCID(c.language, SORT_DEFAULT), c.flags, c.when, nullptr, buffer, 128);
        const std::u16string text =
            length > 0 ? std::u16string(buffer, static_cast<std::size_t>(length - 1)) : u"<failed>";
        EXPECT_EQ(text, c.text) << to_utf8(c.text);
    }
}

TEST(Locale, UserLanguageFromTheEnvironment) {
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
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", 0x040C},
        {"uk_UA.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", 0x0422},
        {"", "", "it_IT.UTF-8", 0x0410},
    };
    for (const Case& c : cases) {
        LocaleEnvironment environment(c.all, c.messages, c.lang);
        EXPECT_EQ(GetUserDefaultLangID(), c.id) << (c.lang ? c.lang : "(unset)");
    }
}

TEST(Locale, TimeTexts) {
    const SYSTEMTIME afternoon{2026, 12, 6, 26, 13, 5, 9, 0};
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
    const SYSTEMTIME bad{2026, 12, 6, 26, 24, 0, 0, 0};
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &bad, nullptr, buffer, 128), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetTimeFormatW(0x0409, TIME_NOSECONDS, &afternoon, nullptr, nullptr, 0), 8);  // the size needed
    EXPECT_EQ(GetTimeFormatW(0x0409, TIME_NOSECONDS, &afternoon, nullptr, buffer, 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetTimeFormatW(0x0409, 0, &afternoon, u"HH'h'mm", buffer, 128), 6);
    EXPECT_EQ(std::u16string(buffer), u"13h05");
}

TEST(Locale, DateTexts) {
    const SYSTEMTIME day{2026, 12, 0 /* the weekday is worked out */, 26, 10, 0, 0, 0};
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
    const SYSTEMTIME bad{2007, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_SHORTDATE, &bad, nullptr, buffer, 128), 0);
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &day, u"yy-MMM-ddd", buffer, 128), 11);
    EXPECT_EQ(std::u16string(buffer), u"26-Dec-Sat");
}

TEST(Locale, DayNamesStartOnMonday) {
    LocaleEnvironment environment(nullptr, nullptr, "en_US.UTF-8");
    const std::u16string long_names[] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                         u"Friday", u"Saturday", u"Sunday"};
    for (LCTYPE day = 0; day < 7; ++day) {
        char16_t buffer[128];
        ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1 + day, buffer, 128), 0);
        EXPECT_EQ(std::u16string(buffer), long_names[day]);
        ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + day, buffer, 128), 0);
        EXPECT_EQ(std::u16string(buffer), long_names[day].substr(0, 3));
    }
    char16_t buffer[128];
    EXPECT_EQ(GetLocaleInfoW(0x0419, LOCALE_SDAYNAME1, buffer, 128), 12);
    EXPECT_EQ(std::u16string(buffer), u"\u043f\u043e\u043d\u0435\u0434\u0435\u043b\u044c\u043d\u0438\u043a");
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, nullptr, 0), 7);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, buffer, 128), 5);
    EXPECT_EQ(std::u16string(buffer), u"0409");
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
    };
    for (const Case& c : cases) {
        std::u16string text = c.lower;
        EXPECT_EQ(CharUpperBuffW(text.data(), static_cast<DWORD>(text.size())), text.size());
        EXPECT_EQ(text, c.upper) << to_utf8(c.lower);
        EXPECT_EQ(CharLowerBuffW(text.data(), static_cast<DWORD>(text.size())), text.size());
        EXPECT_EQ(text, c.lower) << to_utf8(c.upper);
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
}

}  // namespace
