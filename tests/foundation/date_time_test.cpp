#include "foundation/date_time.h"

#include <gtest/gtest.h>

namespace {

TEST(DayOfWeek, CountsFrom2006) {
    struct Case {
        int year, month, day, weekday;
    };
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
    const std::u16string clock = value.time_text();
    EXPECT_NE(clock.find(u"05"), std::u16string::npos);
    EXPECT_EQ(clock.find(u"30"), std::u16string::npos);  // no seconds
    EXPECT_NE(value.date_text(true).find(u"2010"), std::u16string::npos);
    EXPECT_FALSE(value.date_text(false).empty());
}

TEST(DayName, MondayFirstAndFallback) {
    EXPECT_EQ(day_name(7, true), day_name(0, true));
    EXPECT_EQ(day_name(-1, false), day_name(0, true));
    EXPECT_FALSE(day_name(6, false).empty());
    EXPECT_NE(day_name(0, true), day_name(6, true));
    EXPECT_LE(day_name(2, false).size(), day_name(2, true).size());
}

TEST(DayOfWeek, TodayMatchesTheSystemsWeekday) {
    const SYSTEMTIME today = DateTime::now().to_systemtime();
    EXPECT_EQ(day_of_week(), (today.wDayOfWeek + 6) % 7);
}

}  // namespace
