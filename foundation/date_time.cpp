/*
 * Converts between a 64-bit count of 100-ns ticks, kept as two 32-bit halves, and calendar fields
 * or locale texts. The field and text methods first go through to_systemtime, so a count the
 * system cannot convert reaches them as an all-zero SYSTEMTIME. The weekday calculation works
 * apart from that, on plain year, month and day numbers.
 */
#include "foundation/date_time.h"

#include "foundation/conversions.h"
#include "platform/kernel.h"
#include "platform/locale.h"

namespace {

constexpr int TEXT_BUFFER = 128;

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int year_length(int year) { return is_leap_year(year) ? 366 : 365; }

}  // namespace

DateTime::DateTime(const SYSTEMTIME& time) {
    FILETIME file{};
    // On failure both halves keep their default 0, the start of 1601.
    if (SystemTimeToFileTime(&time, &file)) {
        low_ = file.dwLowDateTime;
        high_ = file.dwHighDateTime;
    }
}

DateTime DateTime::now() {
    SYSTEMTIME time{};
    GetLocalTime(&time);
    return DateTime(time);
}

SYSTEMTIME DateTime::to_systemtime() const {
    const FILETIME file{low_, high_};
    SYSTEMTIME time{};
    if (!FileTimeToSystemTime(&file, &time))
        time = SYSTEMTIME{};
    return time;
}

DateFields DateTime::fields() const {
    const SYSTEMTIME time = to_systemtime();
    DateFields f;
    f.year = time.wYear;
    f.month = time.wMonth;
    f.day = time.wDay;
    f.hour = time.wHour;
    f.minute = time.wMinute;
    // Taken from the raw count, since SYSTEMTIME stops at milliseconds. A minute has 600000000
    // ticks, so a remainder of 125000000 gives 12.5 seconds.
    f.seconds = static_cast<double>(count() % 600000000ull) / 10000000.0;
    return f;
}

std::u16string DateTime::time_text() const {
    const SYSTEMTIME time = to_systemtime();
    char16_t buffer[TEXT_BUFFER] = {};
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, buffer, TEXT_BUFFER) == 0)
        return {};
    return std::u16string(buffer);
}

std::u16string DateTime::date_text(bool long_form) const {
    const SYSTEMTIME time = to_systemtime();
    char16_t buffer[TEXT_BUFFER] = {};
    const DWORD flags = long_form ? DATE_LONGDATE : DATE_SHORTDATE;
    if (GetDateFormatW(LOCALE_USER_DEFAULT, flags, &time, nullptr, buffer, TEXT_BUFFER) == 0)
        return {};
    return std::u16string(buffer);
}

std::u16string DateTime::day_text() const {
    std::u16string text;
    return append_int(text, to_systemtime().wDay);
}

std::u16string day_name(int weekday, bool long_form) {
    LCTYPE type = LOCALE_SDAYNAME1;
    // The seven constants of each form are consecutive from Monday, so weekday 2 gives Wednesday.
    if (weekday >= 0 && weekday <= 6)
        type = (long_form ? LOCALE_SDAYNAME1 : LOCALE_SABBREVDAYNAME1) + static_cast<LCTYPE>(weekday);
    char16_t buffer[TEXT_BUFFER] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, TEXT_BUFFER) == 0)
        return {};
    return std::u16string(buffer);
}

int day_of_week(int year, int month, int day) {
    static constexpr int MONTH_LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Counts days from 31 December 2005, a Saturday: 1 January 2006 makes d 1, and (1 + 5) % 7 is
    // 6, Sunday.
    long long d = 0;
    for (int y = 2006; y < year; ++y)
        d += year_length(y);
    for (int y = year; y < 2006; ++y)
        d -= year_length(y);
    for (int m = 1; m < month && m <= 12; ++m)
        d += MONTH_LENGTHS[m - 1] + (m == 2 && is_leap_year(year) ? 1 : 0);
    d += day;
    const long long weekday = (d + 5) % 7;
    // For earlier years d can be negative, and % keeps the sign: 1 January 2005 gives d = -364,
    // remainder -2, then 5, Saturday.
    return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

int day_of_week() {
    const DateFields today = DateTime::now().fields();
    return day_of_week(today.year, today.month, today.day);
}
