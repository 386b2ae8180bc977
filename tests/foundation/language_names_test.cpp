/*
 * Checks language_name, which maps a numeric language id to an English name and a two-letter code,
 * and user_language_name, which does the same for the locale set in the environment.
 */
#include "foundation/language_names.h"

#include <gtest/gtest.h>

#include "tests/support/locale_environment.h"

namespace {

TEST(LanguageNames, PrimaryLanguageDecides) {
    struct Case {
        unsigned id;
        std::u16string name;
        std::u16string code;
    };
    // The low ten bits of an id select the language: 0x0409 and 0x0809 both give 0x009, hence
    // ENGLISH twice. A known language may have a name but an empty code, as LATVIAN does; an
    // unknown id gives two empty texts.
    const Case cases[] = {
        {0x0419, u"RUSSIAN", u"RU"},
        {0x0409, u"ENGLISH", u"EN"},
        {0x0809, u"ENGLISH", u"EN"},
        {0x0426, u"LATVIAN", u""},
        {0x0445, u"BENGALI", u""},
        {0x0461, u"NEPALI", u"NE"},
        {0x0017, u"", u""},
        {0x0062, u"", u""},
        {0x03FF, u"", u""},
        {0x0000, u"", u""},
        {0x0423, u"BYELORUSSIAN", u"BE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The preset shows that the code is overwritten even when the result is empty.
        std::u16string code = u"old";
        EXPECT_EQ(language_name(c.id, &code), c.name);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(language_name(c.id, nullptr), c.name);
    }
}

TEST(LanguageNames, UserDefaultFollowsTheEnvironment) {
    struct Case {
        const char* lang;
        std::u16string name;
        std::u16string code;
    } cases[] = {
        {"C", u"ENGLISH", u"EN"},         {nullptr, u"ENGLISH", u"EN"},       {"pt_BR.UTF-8", u"PORTUGUESE", u"PT"},
        {"lv_LV.UTF-8", u"LATVIAN", u""}, {"xx_YY.UTF-8", u"ENGLISH", u"EN"},
    };
    for (const Case& c : cases) {
        LocaleEnvironment environment(c.lang);
        std::u16string code = u"old";
        EXPECT_EQ(user_language_name(&code), c.name) << (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(code, c.code);
    }
}

}  // namespace
