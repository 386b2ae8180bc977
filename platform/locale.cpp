// Locale services: the user's language from the host environment, time and date texts by the
// locale's pictures, its names and marks (platform/locale_data.h), and case mapping.
#include "platform/locale.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/case_map.h"
#include "platform/kernel.h"
#include "platform/locale_data.h"

namespace {

// The language a locale id stands for; the defaults and neutral ids are the user's language.
LANGID language_of(LCID locale) {
    // The low 16 bits are the language id and the sort id above them is dropped, so 0x00010407
    // gives 0x0407.
    const LANGID id = LANGIDFROMLCID(locale);
    // Both default ids have a primary language of zero, as has LOCALE_NEUTRAL, so all three end at
    // the environment's language.
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || PRIMARYLANGID(id) == 0)
        return GetUserDefaultLangID();
    return id;
}

const LocaleData& locale_data(LCID locale) { return locale_data_of(language_of(locale)); }

// Writes text into a caller's buffer by the locale calls' rules.
int answer(const std::u16string& text, LPWSTR buffer, int size) {
    // The terminating zero is counted, so even an empty text needs 1 and a return of 0 can only
    // mean failure.
    const int needed = static_cast<int>(text.size()) + 1;
    // The size query is answered before the buffer is looked at, so a caller may pass null with
    // size 0.
    if (size == 0)
        return needed;
    if (size < 0 || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A short buffer is left untouched rather than filled with a cut text: "12:05" needs 6, and
    // size 5 fails.
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return needed;
}

// digits is a least width filled with zeros, not a limit: 7 with 2 digits gives "07", 2024 with 1
// digit gives "2024". The result is plain ASCII, so each char widens directly to one UTF-16 unit.
std::u16string number(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", digits, value);
    return std::u16string(text, text + std::strlen(text));
}

// One piece of a picture: a field letter repeated count times, or literal text.
struct Piece {
    char16_t field;  // 0 for literal text
    int count;
    // Stays empty for a field; the formatters read it only through their default case.
    std::u16string text;
};

// Splits a picture into fields and literal text, in order. Only the letters in fields count as
// fields, so the same letter can be a field in a date and plain text in a time. With the time
// letters, "h:mm tt" becomes h once, ":", m twice, " ", t twice.
std::vector<Piece> parse_picture(const std::u16string& picture, const std::u16string& fields) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            std::u16string quoted;
            ++i;
            while (i < picture.size()) {
                // The doubled quote has to be tested before the single one, or the first of the
                // pair would end the quoted text. A text with no closing quote runs to the end of
                // the picture.
                if (picture[i] == u'\'' && i + 1 < picture.size() && picture[i + 1] == u'\'') {
                    quoted += u'\'';
                    i += 2;
                } else if (picture[i] == u'\'') {
                    ++i;
                    break;
                } else {
                    quoted += picture[i++];
                }
            }
            pieces.push_back({0, 0, quoted});
        } else if (fields.find(c) != std::u16string::npos) {
            // Only the same letter in the same case extends the run, so "hH" makes two fields.
            std::size_t end = i;
            while (end < picture.size() && picture[end] == c)
                ++end;
            pieces.push_back({c, static_cast<int>(end - i), {}});
            i = end;
        } else {
            // Plain characters join the literal piece before them, a quoted one included; a new
            // piece starts only at the beginning or after a field.
            if (pieces.empty() || pieces.back().field != 0)
                pieces.push_back({0, 0, {}});
            pieces.back().text += c;
            ++i;
        }
    }
    return pieces;
}

// Drops the fields of the given letters with the literal text before them (or, for a leading
// field, after them), as the time flags ask.
void drop_fields(std::vector<Piece>& pieces, const std::u16string& letters) {
    // i moves on only past a piece that is kept, since erasing brings the next piece to i.
    // Dropping "ms" from "h:mm:ss tt" removes mm with its ":", then ss with its ":", and leaves "h
    // tt".
    for (std::size_t i = 0; i < pieces.size();) {
        if (pieces[i].field == 0 || letters.find(pieces[i].field) == std::u16string::npos) {
            ++i;
            continue;
        }
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        // The text before goes first, so that the text after still parts the remaining fields.
        // Erasing it shifts the rest down by one, hence the step back of i.
        if (i > 0 && pieces[i - 1].field == 0) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i - 1));
            --i;
        } else if (i < pieces.size() && pieces[i].field == 0) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// The first literal text of a picture, as the locale's separator of its fields.
std::u16string separator_of(const std::u16string& picture, const std::u16string& fields, const char16_t* fallback) {
    // "dd.MM.yyyy" gives "." from between its first two fields. Empty quoted pieces are passed
    // over, and a picture of fields alone gives the fallback.
    for (const Piece& piece : parse_picture(picture, fields))
        if (piece.field == 0 && !piece.text.empty())
            return piece.text;
    return fallback;
}

// Only the time members are tested, so a time whose date members are zero can still be formatted.
bool valid_time(const SYSTEMTIME& t) {
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// The date with its weekday worked out; false for a date that does not exist.
bool normalise_date(const SYSTEMTIME& in, SYSTEMTIME& out) {
    SYSTEMTIME date = in;
    // With the time cleared, a bad hour cannot make a good date fail.
    date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
    FILETIME ticks{};
    // The trip through FILETIME checks the date and fills in wDayOfWeek, which the conversion
    // ignores on input; the caller's own weekday never reaches the text. out is written only when
    // the first conversion succeeds.
    return SystemTimeToFileTime(&date, &ticks) && FileTimeToSystemTime(&ticks, &out);
}

std::u16string format_time(const LocaleData& data, DWORD flags, const SYSTEMTIME& t, const std::u16string& picture) {
    std::vector<Piece> pieces = parse_picture(picture, u"hHmst");
    // When both flags are set this one wins, and it takes the seconds along with the minutes.
    if (flags & TIME_NOMINUTESORSECONDS)
        drop_fields(pieces, u"ms");
    else if (flags & TIME_NOSECONDS)
        drop_fields(pieces, u"s");
    // A 24-hour time has no use for the marker, so forcing that clock drops it as well.
    if (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT))
        drop_fields(pieces, u"t");
    std::u16string out;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    const std::u16string marker = t.wHour < 12 ? data.am : data.pm;
    for (const Piece& piece : pieces) {
        // Longer runs are written as two digits, so "hhh" gives the same as "hh".
        const int wide = piece.count >= 2 ? 2 : 1;
        switch (piece.field) {
        case u'h': out += (flags & TIME_FORCE24HOURFORMAT) ? number(t.wHour, wide) : number(hour12, wide); break;
        case u'H': out += number(t.wHour, wide); break;
        case u'm': out += number(t.wMinute, wide); break;
        case u's': out += number(t.wSecond, wide); break;
        case u't': out += piece.count >= 2 ? marker : marker.substr(0, 1); break;
        default: out += piece.text;
        }
    }
    return out;
}

std::u16string format_date(const LocaleData& data, const SYSTEMTIME& t, const std::u16string& picture) {
    const std::vector<Piece> pieces = parse_picture(picture, u"dMyg");
    // A month beside a day number can need another form than a month alone, as in Russian. The
    // whole picture is searched before anything is written because the day may follow the month;
    // "ddd" and "dddd" are weekday names and do not count.
    bool has_day_number = false;
    for (const Piece& piece : pieces)
        has_day_number = has_day_number || (piece.field == u'd' && piece.count <= 2);
    const MonthNames& months = has_day_number ? data.format_months : data.months;
    // SYSTEMTIME counts from Sunday as 0 while the name tables start on Monday: Sunday 0 becomes
    // 6, Monday 1 becomes 0.
    const int weekday = (t.wDayOfWeek + 6) % 7;  // Monday first
    std::u16string out;
    for (const Piece& piece : pieces) {
        switch (piece.field) {
        case u'd':
            out += piece.count >= 4   ? data.date_days.wide[weekday]
                   : piece.count == 3 ? data.date_days.abbreviated[weekday]
                                      : number(t.wDay, piece.count);
            break;
        case u'M':
            if (piece.count >= 4)
                out += months.wide[t.wMonth - 1];
            else if (piece.count == 3)
                out += months.abbreviated[t.wMonth - 1];
            else
                out += number(t.wMonth, piece.count);
            break;
        case u'y':
            // For 2005, "yy" gives "05", "y" gives "5", "yyy" and "yyyy" give "2005", and five or
            // more letters give "02005".
            out += piece.count <= 2 ? number(t.wYear % 100, piece.count) : number(t.wYear, piece.count >= 5 ? 5 : 4);
            break;
        case u'g': out += data.era; break;
        default: out += piece.text;
        }
    }
    return out;
}

using TextMap = void (*)(char16_t*, std::size_t);

// Serves both forms of CharUpperW and CharLowerW: a value up to 0xFFFF is a character and must not
// be read through as an address. Its mapped form travels back in the pointer itself.
LPWSTR map_text(LPWSTR text, char16_t (*map_one)(char16_t), TextMap map) {
    const auto value = reinterpret_cast<std::uintptr_t>(text);
    if (value <= 0xFFFF)
        return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(map_one(static_cast<char16_t>(value))));
    map(text, std::char_traits<char16_t>::length(text));
    return text;
}

// The length is taken as given, with no search for a terminating zero.
DWORD map_buffer(LPWSTR text, DWORD length, TextMap map) {
    if (!text)
        return 0;
    map(text, length);
    return length;
}

}  // namespace

LANGID GetUserDefaultLangID() { return language_from_environment(); }
LCID GetUserDefaultLCID() { return MAKELCID(language_from_environment(), SORT_DEFAULT); }

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size) {
    SYSTEMTIME now{};
    if (!time) {
        GetLocalTime(&now);
        time = &now;
    }
    if (!valid_time(*time)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LocaleData& data = locale_data(locale);
    // A null format takes the locale's picture, but an empty one is a picture of its own: it gives
    // an empty text and the count 1.
    return answer(format_time(data, flags, *time, format ? format : data.time_format), buffer, size);
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size) {
    SYSTEMTIME now{};
    if (!date) {
        GetLocalTime(&now);
        date = &now;
    }
    SYSTEMTIME day{};
    // The date flags choose among the locale's own pictures, so they are refused together with a
    // caller's format.
    if (!normalise_date(*date, day) || (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LocaleData& data = locale_data(locale);
    // The long picture wins when both flags are set, and the short one serves when neither is.
    const std::u16string picture = format ? format : (flags & DATE_LONGDATE) ? data.long_date : data.short_date;
    return answer(format_date(data, day, picture), buffer, size);
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size) {
    const LocaleData& data = locale_data(locale);
    // The flag must go before the range tests below, or no kind carrying it would match.
    type &= ~0x80000000u;  // LOCALE_NOUSEROVERRIDE
    // The kinds of a group are consecutive, so the distance from the first is the index:
    // LOCALE_SDAYNAME7 gives 0x30 - 0x2A = 6, Sunday.
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7)
        return answer(data.days.wide[type - LOCALE_SDAYNAME1], buffer, size);
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7)
        return answer(data.days.abbreviated[type - LOCALE_SABBREVDAYNAME1], buffer, size);
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12)
        return answer(data.months.wide[type - LOCALE_SMONTHNAME1], buffer, size);
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12)
        return answer(data.months.abbreviated[type - LOCALE_SABBREVMONTHNAME1], buffer, size);
    const LANGID id = language_of(locale);
    switch (type) {
    case LOCALE_ILANGUAGE: {
        char text[8];
        // A LANGID has 16 bits, so this is exactly four lower-case hex digits: 0x0C0A gives
        // "0c0a".
        std::snprintf(text, sizeof text, "%04x", id);
        return answer(std::u16string(text, text + 4), buffer, size);
    }
    case LOCALE_SLANGUAGE:
    case LOCALE_SENGLANGUAGE: return answer(data.english_name, buffer, size);
    case LOCALE_SNATIVELANGNAME: return answer(data.native_name, buffer, size);
    case LOCALE_SISO639LANGNAME: return answer(data.iso_language, buffer, size);
    case LOCALE_SISO3166CTRYNAME: return answer(data.iso_country, buffer, size);
    case LOCALE_SDECIMAL: return answer(data.decimal, buffer, size);
    case LOCALE_STHOUSAND: return answer(data.thousand, buffer, size);
    case LOCALE_SSHORTDATE: return answer(data.short_date, buffer, size);
    case LOCALE_SLONGDATE: return answer(data.long_date, buffer, size);
    case LOCALE_STIMEFORMAT: return answer(data.time_format, buffer, size);
    case LOCALE_S1159: return answer(data.am, buffer, size);
    case LOCALE_S2359: return answer(data.pm, buffer, size);
    // The separators are taken from the pictures, so they agree with the texts the format calls
    // write.
    case LOCALE_SDATE: return answer(separator_of(data.short_date, u"dMyg", u"/"), buffer, size);
    case LOCALE_STIME: return answer(separator_of(data.time_format, u"hHmst", u":"), buffer, size);
    case LOCALE_IFIRSTDAYOFWEEK: return answer(data.first_day, buffer, size);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Null is returned before map_text, which would take it for the character 0.
LPWSTR CharUpperW(LPWSTR text) { return text ? map_text(text, upper_char, upper_text) : text; }
LPWSTR CharLowerW(LPWSTR text) { return text ? map_text(text, lower_char, lower_text) : text; }
DWORD CharUpperBuffW(LPWSTR text, DWORD length) { return map_buffer(text, length, upper_text); }
DWORD CharLowerBuffW(LPWSTR text, DWORD length) { return map_buffer(text, length, lower_text); }
BOOL IsCharUpperW(WCHAR ch) { return is_upper_letter(ch); }
BOOL IsCharLowerW(WCHAR ch) { return is_lower_letter(ch); }
BOOL IsCharAlphaW(WCHAR ch) { return is_letter(ch); }
// Of the digits only ASCII 0 to 9 count here.
BOOL IsCharAlphaNumericW(WCHAR ch) { return is_letter(ch) || (ch >= u'0' && ch <= u'9'); }
