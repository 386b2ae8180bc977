#pragma once
// Points in local time as 100-ns counts since 1601, with texts in the user's locale.
#include <string>

#include "platform/types.h"

struct DateFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    double seconds = 0.0;  // within the minute, fraction included
};

class DateTime {
public:
    DateTime() = default;
    DateTime(DWORD low, DWORD high) : low_(low), high_(high) {}
    explicit DateTime(const FILETIME& time) : low_(time.dwLowDateTime), high_(time.dwHighDateTime) {}
    explicit DateTime(const SYSTEMTIME& time);

    static DateTime now();

    ULONGLONG count() const { return (static_cast<ULONGLONG>(high_) << 32) | low_; }
    DWORD low() const { return low_; }
    DWORD high() const { return high_; }

    SYSTEMTIME to_systemtime() const;
    DateFields fields() const;
    std::u16string time_text() const;  // without seconds
    std::u16string date_text(bool long_form) const;
    std::u16string day_text() const;  // day of the month, no leading zero

private:
    DWORD low_ = 0;
    DWORD high_ = 0;
};

// The locale's name of a weekday, 0 = Monday to 6 = Sunday; any other number gives Monday's long
// name.
std::u16string day_name(int weekday, bool long_form);
// Weekday of a date, 0 = Monday to 6 = Sunday.
int day_of_week(int year, int month, int day);
// Weekday of today's local date.
int day_of_week();
