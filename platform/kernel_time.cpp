// System time: FILETIME (100 ns since 1601-01-01) and SYSTEMTIME, with the host's time zone for
// local time. Calendar arithmetic is our own, so every representable date converts.
// ORVANE_CLOCK="YYYY-MM-DD HH:MM[:SS]" stops the wall clock at that local time, so that pictures
// of the screen show the same time texts on every run; tick counts stay real.
// ORVANE_CLOCK_OFFSET=<seconds> sets the running wall clock that many seconds ahead of the host's
// (behind when negative), so that a test can have the next minute come soon.
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/host_time.h"
#include "platform/kernel.h"

namespace {

// Reads the clock and converts between FILETIME, SYSTEMTIME and local time. Conversions pass
// through a signed 64-bit tick count, and calendar dates through a day number relative to 1970
// that is shifted to 1601. GetSystemTime and GetLocalTime take their moment from now_ticks, which
// prefers the time in ORVANE_CLOCK to the host clock. Zone shifts ask the host for the offset at
// the moment concerned, so summer time is followed.
constexpr std::int64_t TICKS_PER_SECOND = 10000000;
constexpr std::int64_t TICKS_PER_DAY = TICKS_PER_SECOND * 86400;

std::int64_t to_ticks(const FILETIME& time) {
    // The high half is widened before the shift, or its bits would be lost. A value with the top
    // bit set comes out negative, which the conversions below reject.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME from_ticks(std::int64_t ticks) {
    const auto value = static_cast<std::uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    year -= month <= 2;
    // Rounds down for negative years too, so year_of_era stays within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    // The fraction gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
    // April, 308 / 5 = 61 for May.
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the era is 4 and the day of era 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives whole years. For day 0
    // that is (135080 - 92 + 3 - 0) / 365 = 369, which with era 4 and the January correction
    // becomes 1970.
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);
}

bool leap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned month_length(unsigned year, unsigned month) {
    static const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, since it indexes the table.
    return month == 2 && leap(year) ? 29 : lengths[month - 1];
}

std::int64_t unix_seconds(std::int64_t ticks) {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    unix_from_filetime(from_ticks(ticks), seconds, nanoseconds);
    return seconds;
}

// The host zone's offset from UTC at a moment, in seconds.
long zone_offset(std::int64_t seconds_since_unix) {
    const auto moment = static_cast<time_t>(seconds_since_unix);
    tm local{};
    if (!localtime_r(&moment, &local))
        return 0;
    // Seconds east of UTC, with summer time included when it applies at that moment.
    return local.tm_gmtoff;
}

// The local time ORVANE_CLOCK names; false when it is unset, or unreadable (said once).
bool fixed_local_time(FILETIME& out) {
    const char* text = std::getenv("ORVANE_CLOCK");
    if (text == nullptr || *text == '\0')
        return false;
    SYSTEMTIME t{};
    char separator = 0;
    int used = 0;
    // Each %n stores the characters read so far and is not counted in fields. "2024-05-01 09:30"
    // gives 6 fields and used 16; with ":15" added it gives 7 and 19. Text left over, as in
    // "09:30x", fails the end test below.
    const int fields = std::sscanf(text, "%4hu-%2hu-%2hu%c%2hu:%2hu%n:%2hu%n", &t.wYear, &t.wMonth, &t.wDay, &separator,
                                   &t.wHour, &t.wMinute, &used, &t.wSecond, &used);
    const bool whole = (fields == 6 || fields == 7) && text[used] == '\0' && (separator == ' ' || separator == 'T');
    // The scan accepts a month 13 or an hour 25; the range checks in this call turn them down.
    if (whole && SystemTimeToFileTime(&t, &out))
        return true;
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set())
        std::fprintf(stderr, "ORVANE_CLOCK \"%s\" is not YYYY-MM-DD HH:MM[:SS]; the clock runs\n", text);
    return false;
}

// The seconds ORVANE_CLOCK_OFFSET names; 0 when it is unset, or unreadable (said once).
std::int64_t clock_offset() {
    const char* text = std::getenv("ORVANE_CLOCK_OFFSET");
    if (text == nullptr || *text == '\0')
        return 0;
    constexpr long long LIMIT = 100LL * 366 * 86400;  // a century either way
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(text, &end, 10);
    if (errno == 0 && end != text && *end == '\0' && seconds >= -LIMIT && seconds <= LIMIT)
        return seconds;
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set())
        std::fprintf(stderr, "ORVANE_CLOCK_OFFSET \"%s\" is not a number of seconds; the clock is not shifted\n", text);
    return 0;
}

FILETIME now_ticks(bool local) {
    FILETIME fixed{};
    if (fixed_local_time(fixed)) {
        FILETIME utc{};
        return local || !LocalFileTimeToFileTime(&fixed, &utc) ? fixed : utc;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t shifted = now.tv_sec + clock_offset();
    const std::int64_t seconds = shifted + (local ? zone_offset(shifted) : 0);
    return filetime_from_unix(seconds, now.tv_nsec);
}

}  // namespace

void GetSystemTime(SYSTEMTIME* time) {
    const FILETIME now = now_ticks(false);
    FileTimeToSystemTime(&now, time);
}

void GetLocalTime(SYSTEMTIME* time) {
    const FILETIME now = now_ticks(true);
    FileTimeToSystemTime(&now, time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time) {
    if (!system_time || !file_time) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& t = *system_time;
    // The month is tested before month_length uses it. The upper year keeps the tick count within
    // a signed 64-bit number. wDayOfWeek is not looked at.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > month_length(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For 1970-01-01 this is 0 - (-134774) = 134774 days, or 116444736000000000 ticks.
    const std::int64_t days = days_from_civil(t.wYear, t.wMonth, t.wDay) - days_from_civil(1601, 1, 1);
    const std::int64_t seconds = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    *file_time = from_ticks(seconds * TICKS_PER_SECOND + t.wMilliseconds * 10000);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time) {
    if (!file_time || !system_time || to_ticks(*file_time) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t ticks = to_ticks(*file_time);
    const std::int64_t days = ticks / TICKS_PER_DAY;
    // The ticks since midnight; the time fields below are divided out of it, and anything under a
    // millisecond is dropped.
    const std::int64_t rest = ticks % TICKS_PER_DAY;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(days + days_from_civil(1601, 1, 1), year, month, day);
    SYSTEMTIME& t = *system_time;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday; 0 is Sunday
    t.wHour = static_cast<WORD>(rest / (TICKS_PER_SECOND * 3600));
    t.wMinute = static_cast<WORD>(rest / (TICKS_PER_SECOND * 60) % 60);
    t.wSecond = static_cast<WORD>(rest / TICKS_PER_SECOND % 60);
    t.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_file_time) {
    if (!file_time || !local_file_time) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t ticks = to_ticks(*file_time);
    // At two hours east of UTC this adds 7200 * 10000000 ticks. Close to 1601, a zone west of UTC
    // can push the result below zero, which is refused.
    const std::int64_t shifted = ticks + static_cast<std::int64_t>(zone_offset(unix_seconds(ticks))) * TICKS_PER_SECOND;
    if (ticks < 0 || shifted < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *local_file_time = from_ticks(shifted);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local_file_time, FILETIME* file_time) {
    if (!local_file_time || !file_time) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t ticks = to_ticks(*local_file_time);
    // The offset at the local reading taken as UTC, then once more at the moment found.
    std::int64_t offset = zone_offset(unix_seconds(ticks));
    // Suppose the offset goes from +1 to +2 hours at 01:00 UTC and the local reading is 01:30.
    // Taken as UTC it gives +2, hence 23:30 UTC the day before; there the offset is +1, and the
    // result is 00:30 UTC.
    offset = zone_offset(unix_seconds(ticks) - offset);
    const std::int64_t shifted = ticks - offset * TICKS_PER_SECOND;
    if (ticks < 0 || shifted < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *file_time = from_ticks(shifted);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    // Compared unsigned, so values with the top bit set sort last instead of first. Neither
    // pointer may be null.
    const auto left = static_cast<std::uint64_t>(to_ticks(*a));
    const auto right = static_cast<std::uint64_t>(to_ticks(*b));
    return left < right ? -1 : left > right ? 1 : 0;
}
