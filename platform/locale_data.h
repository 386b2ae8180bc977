#pragma once
// What a locale writes: day and month names, date and time pictures and marks, taken from ICU for
// every locale it knows. US English is built in: it serves the C and POSIX locales, and every
// language that ICU has no data for, without needing ICU's data at all.
#include <array>
#include <string>

#include "platform/types.h"

template <std::size_t N>
struct Names {
    std::array<std::u16string, N> wide;
    std::array<std::u16string, N> abbreviated;
};
using DayNames = Names<7>;  // Monday first
using MonthNames = Names<12>;

struct LocaleData {
    std::u16string english_name;
    std::u16string native_name;
    std::u16string iso_language;
    std::u16string iso_country;
    DayNames days;             // a day by itself
    DayNames date_days;        // a day in a date, as the locale's own dates write it
    MonthNames months;         // a month by itself
    MonthNames format_months;  // a month beside its day number (genitive where the language has one)
    // Pictures: d M y g for dates, h H m s t for times, '...' quoted text.
    std::u16string short_date;
    std::u16string long_date;
    std::u16string time_format;
    std::u16string am;
    std::u16string pm;
    std::u16string era;
    std::u16string decimal;
    std::u16string thousand;
    std::u16string first_day;  // "0" Monday .. "6" Sunday
};

// The user's language from the first of LC_ALL, LC_MESSAGES and LANG that is set, as
// "ll_CC.codeset@modifier"; US English when none is set or the language is not known.
LANGID language_from_environment();
// What the language writes; kept for the life of the process.
const LocaleData& locale_data_of(LANGID language);
