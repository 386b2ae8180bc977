/*
 * Checks the weekday calculation, the split of a time into fields, and the texts that depend on
 * the language. Weekdays here run from Monday as 0 to Sunday as 6, while SYSTEMTIME starts with
 * Sunday as 0, so the two need converting. The text tests set a language for each case and then
 * compare whole strings.
 */
#include "foundation/date_time.h"

#include <gtest/gtest.h>

#include "tests/support/locale_environment.h"

namespace {

TEST(DayOfWeek, CountsFrom2006) {
    struct Case {
        int year, month, day, weekday;
    };
    // 1 January 2006 was a Sunday, hence 6. Earlier dates must also land in 0 to 6, and 2100 has
    // no leap day: counting one would turn Monday, 1 March into 1.
    const Case cases[] = {
        {2006, 1, 1, 6}, {2006, 1, 2, 0},   {2008, 2, 29, 4}, {2010, 1, 4, 0},   {2005, 12, 31, 5},
        {2000, 3, 1, 2}, {1999, 12, 31, 4}, {2100, 3, 1, 0},  {2026, 12, 26, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(day_of_week(c.year, c.month, c.day), c.weekday);
    }
}

TEST(DateTime, FieldsKeepFractionOfSeconds) {
    // The third member is the day of the week, so 5 is Friday and 29 is the day of the month.
    const SYSTEMTIME time{2008, 2, 5, 29, 12, 34, 56, 789};
    const DateFields f = DateTime(time).fields();
    EXPECT_EQ(f.year, 2008);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 29);
    EXPECT_EQ(f.hour, 12);
    EXPECT_EQ(f.minute, 34);
    EXPECT_NEAR(f.seconds, 56.789, 1e-9);
    EXPECT_EQ(DateTime(time).day_text(), u"29");
    const SYSTEMTIME back = DateTime(time).to_systemtime();
    EXPECT_EQ(back.wDayOfWeek, 5);
    EXPECT_EQ(back.wMilliseconds, 789);
}

TEST(DateTime, TextsFollowTheLocale) {
    const SYSTEMTIME time{2010, 1, 1, 4, 9, 5, 30, 0};
    const DateTime value(time);
    struct Case {
        const char* lang;
        std::u16string time;
        std::u16string long_date;
        std::u16string short_date;
    } cases[] = {
        {"C", u"9:05 AM", u"Monday, January 4, 2010", u"1/4/2010"},
        {"de_DE.UTF-8", u"09:05", u"Montag, 4. Januar 2010", u"04.01.2010"},
        {"fi_FI.UTF-8", u"9.05", u"maanantai 4. tammikuuta 2010", u"4.1.2010"},
    };
    for (const Case& c : cases) {
        // Lasts for one round only. The value was built before the loop, so its texts must be
        // formed at the time of the call.
        LocaleEnvironment environment(c.lang);
        EXPECT_EQ(value.time_text(), c.time) << c.lang;  // no seconds
        EXPECT_EQ(value.date_text(true), c.long_date) << c.lang;
        EXPECT_EQ(value.date_text(false), c.short_date) << c.lang;
    }
}

// A weekday outside 0 to 6 gives the long name of Monday even when the short form is asked for, as
// with -1 and 9.
TEST(DayName, MondayFirstAndFallback) {
    struct Case {
        const char* lang;
        int weekday;
        bool long_form;
        std::u16string name;
    } cases[] = {
        {"en_US.UTF-8", 0, true, u"Monday"},
        {"en_US.UTF-8", 6, false, u"Sun"},
        {"en_US.UTF-8", 7, true, u"Monday"},
        {"en_US.UTF-8", -1, false, u"Monday"},
        {"ru_RU.UTF-8", 6, true, u"\u0432\u043e\u0441\u043a\u0440\u0435\u0441\u0435\u043d\u044c\u0435"},
        {"de_DE.UTF-8", 2, true, u"Mittwoch"},
        {"de_DE.UTF-8", 9, false, u"Montag"},
    };
    for (const Case& c : cases) {
        LocaleEnvironment environment(c.lang);
        EXPECT_EQ(day_name(c.weekday, c.long_form), c.name) << c.lang << " " << c.weekday;
    }
}

TEST(DayOfWeek, TodayMatchesTheSystemsWeekday) {
    const SYSTEMTIME today = DateTime::now().to_systemtime();
    // Shifts the system's count to the one used here: Sunday 0 becomes 6 and Monday 1 becomes 0.
    EXPECT_EQ(day_of_week(), (today.wDayOfWeek + 6) % 7);
}

}  // namespace
