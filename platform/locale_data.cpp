// Locale data from ICU: names from its date symbols, pictures made from its date and time
// patterns, marks from its number symbols and calendar. The host's own locale never takes part:
// a language ICU has no data for gets the built-in US English, not ICU's default.
#include "platform/locale_data.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/locale.h"

namespace {

// Besides being the fallback, this id marks the one language whose data is built in and never
// asked of ICU.
constexpr LANGID ENGLISH_US = 0x0409;

// Language and country codes of the host environment and of ICU -> language ids.
struct LanguageCode {
    const char* language;
    const char* country;  // null: the language's own id, for any country not listed before
    LANGID id;
};

// Order matters, as searches take the first match. A language's countries stand before its null
// row, which would otherwise accept them all and turn en_GB into 0x0409. Where two codes share an
// id, as "he" and "iw" do, a search by id finds the earlier one, and that is the name ICU is
// given.
const LanguageCode LANGUAGES[] = {
    {"en", "GB", 0x0809},    {"en", "AU", 0x0C09},    {"en", "CA", 0x1009},    {"en", "NZ", 0x1409},
    {"en", "IE", 0x1809},    {"en", "ZA", 0x1C09},    {"en", "IN", 0x4009},    {"en", nullptr, 0x0409},
    {"de", "AT", 0x0C07},    {"de", "CH", 0x0807},    {"de", "LU", 0x1007},    {"de", nullptr, 0x0407},
    {"fr", "BE", 0x080C},    {"fr", "CA", 0x0C0C},    {"fr", "CH", 0x100C},    {"fr", "LU", 0x140C},
    {"fr", nullptr, 0x040C}, {"es", "MX", 0x080A},    {"es", "AR", 0x2C0A},    {"es", "CO", 0x240A},
    {"es", "CL", 0x340A},    {"es", "US", 0x540A},    {"es", nullptr, 0x0C0A}, {"it", "CH", 0x0810},
    {"it", nullptr, 0x0410}, {"pt", "PT", 0x0816},    {"pt", nullptr, 0x0416}, {"nl", "BE", 0x0813},
    {"nl", nullptr, 0x0413}, {"zh", "TW", 0x0404},    {"zh", "HK", 0x0C04},    {"zh", "SG", 0x1004},
    {"zh", nullptr, 0x0804}, {"sv", "FI", 0x081D},    {"sv", nullptr, 0x041D}, {"ar", nullptr, 0x0401},
    {"bg", nullptr, 0x0402}, {"ca", nullptr, 0x0403}, {"cs", nullptr, 0x0405}, {"da", nullptr, 0x0406},
    {"el", nullptr, 0x0408}, {"fi", nullptr, 0x040B}, {"he", nullptr, 0x040D}, {"iw", nullptr, 0x040D},
    {"hu", nullptr, 0x040E}, {"is", nullptr, 0x040F}, {"ja", nullptr, 0x0411}, {"ko", nullptr, 0x0412},
    {"nb", nullptr, 0x0414}, {"no", nullptr, 0x0414}, {"nn", nullptr, 0x0814}, {"pl", nullptr, 0x0415},
    {"ro", nullptr, 0x0418}, {"ru", nullptr, 0x0419}, {"hr", nullptr, 0x041A}, {"sk", nullptr, 0x041B},
    {"sq", nullptr, 0x041C}, {"th", nullptr, 0x041E}, {"tr", nullptr, 0x041F}, {"ur", nullptr, 0x0420},
    {"id", nullptr, 0x0421}, {"uk", nullptr, 0x0422}, {"be", nullptr, 0x0423}, {"sl", nullptr, 0x0424},
    {"et", nullptr, 0x0425}, {"lv", nullptr, 0x0426}, {"lt", nullptr, 0x0427}, {"fa", nullptr, 0x0429},
    {"vi", nullptr, 0x042A}, {"hy", nullptr, 0x042B}, {"az", nullptr, 0x042C}, {"eu", nullptr, 0x042D},
    {"mk", nullptr, 0x042F}, {"af", nullptr, 0x0436}, {"ka", nullptr, 0x0437}, {"fo", nullptr, 0x0438},
    {"hi", nullptr, 0x0439}, {"ms", nullptr, 0x043E}, {"kk", nullptr, 0x043F}, {"sw", nullptr, 0x0441},
    {"uz", nullptr, 0x0443}, {"tt", nullptr, 0x0444}, {"bn", nullptr, 0x0445}, {"pa", nullptr, 0x0446},
    {"gu", nullptr, 0x0447}, {"or", nullptr, 0x0448}, {"ta", nullptr, 0x0449}, {"te", nullptr, 0x044A},
    {"kn", nullptr, 0x044B}, {"ml", nullptr, 0x044C}, {"as", nullptr, 0x044D}, {"mr", nullptr, 0x044E},
    {"sa", nullptr, 0x044F}, {"sr", nullptr, 0x081A}, {"gl", nullptr, 0x0456}, {"ne", nullptr, 0x0461},
};

// The phone's own pictures for the languages it was sold with; ICU's patterns for all others.
struct PhonePictures {
    // Matched exactly, with no fallback to the primary language: the row for 0x0809 does not serve
    // 0x0C09, which takes ICU's patterns.
    LANGID id;
    const char16_t* short_date;
    const char16_t* long_date;
    const char16_t* time_format;
};

// These are already in picture form and go to the formatters unchanged. Words are quoted because
// their letters could be fields: without quotes the d of " de " would write the day.
const PhonePictures PHONE_PICTURES[] = {
    {0x0809, u"dd/MM/yyyy", u"dd MMMM yyyy", u"HH:mm:ss"},
    {0x0407, u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", u"HH:mm:ss"},
    {0x040C, u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss"},
    {0x0C0A, u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", u"H:mm:ss"},
    {0x0410, u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss"},
    {0x0413, u"d-M-yyyy", u"dddd d MMMM yyyy", u"H:mm:ss"},
    {0x0416, u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", u"HH:mm:ss"},
    {0x0419, u"dd.MM.yyyy", u"d MMMM yyyy 'г.'", u"H:mm:ss"},
    {0x0415, u"dd.MM.yyyy", u"d MMMM yyyy", u"HH:mm:ss"},
    {0x0422, u"dd.MM.yyyy", u"d MMMM yyyy' р.'", u"H:mm:ss"},
    {0x0405, u"dd.MM.yyyy", u"d. MMMM yyyy", u"H:mm:ss"},
    {0x041D, u"yyyy-MM-dd", u"'den 'd MMMM yyyy", u"HH:mm:ss"},
    {0x041F, u"dd.MM.yyyy", u"d MMMM yyyy dddd", u"HH:mm:ss"},
};

// Built once on first use and alive until the program ends, so references to it can be handed out
// freely. It is also the starting copy for every language read from ICU.
const LocaleData& english_us() {
    static const LocaleData data = [] {
        const DayNames days{{u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"},
                            {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"}};
        const MonthNames months{
            {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
             u"November", u"December"},
            {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"}};
        // Values go by position and must follow the member order of LocaleData. English has one
        // form for its names, so days and months each fill both the standalone and the date
        // members. The last value is the first weekday counted from Monday as 0, so "6" is Sunday.
        return LocaleData{
            u"English",    u"English", u"en", u"US",   days, days, months, months, u"M/d/yyyy", u"dddd, MMMM d, yyyy",
            u"h:mm:ss tt", u"AM",      u"PM", u"A.D.", u".", u",", u"6"};
    }();
    return data;
}

// The entry of a language id; an id of a known language with an unknown country stands for the
// language's own id. Null for a language not in the table.
const LanguageCode* find_language(LANGID id) {
    // The exact id is tried over the whole table first, so that a listed country keeps its own
    // row. Only then does the primary language decide: 0x2009 is not listed, has primary 0x09 and
    // ends at the "en" row without a country.
    for (const LanguageCode& code : LANGUAGES)
        if (code.id == id)
            return &code;
    for (const LanguageCode& code : LANGUAGES)
        if (!code.country && PRIMARYLANGID(code.id) == PRIMARYLANGID(id))
            return &code;
    return nullptr;
}

std::u16string text_of(const icu::UnicodeString& text) {
    // The length is passed along because ICU does not promise a terminating zero after this
    // buffer.
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

// The languages ICU has data for (none when its data is missing).
const std::set<std::string>& icu_languages() {
    // Collected once, by language alone, so the many country variants of a language fall together
    // into one entry.
    static const std::set<std::string> languages = [] {
        std::set<std::string> out;
        int32_t count = 0;
        const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i)
            out.insert(locales[i].getLanguage());
        return out;
    }();
    return languages;
}

// The picture letter and width for an ICU pattern field; letter 0 for a field that pictures
// cannot write. Years are written whole.
struct PictureField {
    char16_t letter;
    int count;
};

// Reduces ICU's many letters to the few a picture knows and limits the widths to those the
// formatters tell apart. "EEE" becomes "ddd", "EEEE" becomes "dddd", and "y" or "yy" becomes
// "yyyy".
PictureField picture_field(char16_t letter, int count) {
    switch (letter) {
    case u'd': return {u'd', std::min(count, 2)};
    case u'E':
    case u'c':
    // Weekdays share the letter d with day numbers, so a width below 3 must be raised: "E" written
    // as "d" would print the day of the month.
    case u'e': return {u'd', count >= 4 ? 4 : 3};
    case u'M':
    // ICU's five-letter narrow month has no counterpart and is written as the full name.
    case u'L': return {u'M', std::min(count, 4)};
    case u'y':
    case u'Y':
    case u'u': return {u'y', 4};
    case u'G': return {u'g', 1};
    case u'h':
    case u'K': return {u'h', std::min(count, 2)};
    case u'H':
    case u'k': return {u'H', std::min(count, 2)};
    case u'm': return {u'm', std::min(count, 2)};
    case u's': return {u's', std::min(count, 2)};
    // All day period letters become the full marker, whatever their width.
    case u'a':
    case u'b':
    case u'B': return {u't', 2};
    // Time zones, fractions of a second and the like end here, and picture_from_pattern then
    // removes them.
    default: return {0, 0};
    }
}

// ICU reserves just the ASCII letters for fields; other scripts' letters stand in a pattern as
// literal text without quotes.
bool is_pattern_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Literal text as a picture writes it: quoted when it holds letters or quotes.
std::u16string picture_text(const std::u16string& text) {
    // Any letter calls for quotes, not only those that are fields, so the same text serves in date
    // and time pictures. ". " stays as it is, while " de " becomes "' de '".
    if (std::none_of(text.begin(), text.end(), [](char16_t c) { return is_pattern_letter(c) || c == u'\''; }))
        return text;
    std::u16string quoted = u"'";
    // A quote inside is doubled, which parse_picture in locale.cpp turns back into one: "o'clock"
    // is written "'o''clock'".
    for (const char16_t c : text)
        quoted += c == u'\'' ? std::u16string(u"''") : std::u16string(1, c);
    return quoted + u'\'';
}

// The quoted text of an ICU pattern that starts at i (on the opening quote); i ends after it.
std::u16string quoted_text(const std::u16string& pattern, std::size_t& i) {
    // Outside quoted text a doubled quote stands for one quote character and opens nothing, so
    // both are consumed here.
    if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
        i += 2;
        return u"'";
    }
    std::u16string text;
    // Starts by stepping over the opening quote. A doubled quote inside adds one quote, a single
    // one ends the text, and without a closing quote the text runs to the end of the pattern.
    for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != u'\'') {
            text += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
            text += u'\'';
            ++i;
        } else {
            ++i;
            break;
        }
    }
    return text;
}

// An ICU date or time pattern as a picture. A field that pictures cannot write is dropped with
// the text before it (after it, for a leading field); a narrow no-break space becomes a blank.
std::u16string picture_from_pattern(const std::u16string& pattern) {
    struct Run {
        PictureField field;  // letter 0: literal text
        std::u16string text;
    };
    // The pattern is first split into runs, since dropping a field must also remove a whole
    // stretch of text. "EEEE, d MMMM y" comes out as "dddd, d MMMM yyyy", and "h:mm:ss a zzzz"
    // loses the zone and the blank before it, giving "h:mm:ss tt".
    std::vector<Run> runs;
    // Set while the text after a dropped leading field is being skipped.
    bool drop_text = false;
    const auto add_text = [&](const std::u16string& text) {
        if (drop_text)
            return;
        // Quoted and plain text side by side share one run, so " 'de' " is a single " de " and one
        // pop_back removes all of it.
        if (runs.empty() || runs.back().field.letter)
            runs.push_back({{0, 0}, {}});
        runs.back().text += text;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            add_text(quoted_text(pattern, i));
        } else if (is_pattern_letter(c)) {
            const std::size_t end = pattern.find_first_not_of(c, i);
            const int count = static_cast<int>((end == std::u16string::npos ? pattern.size() : end) - i);
            const PictureField field = picture_field(c, count);
            i += static_cast<std::size_t>(count);
            // Worked out afresh at each field, so skipping ends at the next field that can be
            // written. It must come before the pop below, which can itself empty runs.
            drop_text = !field.letter && runs.empty();
            if (field.letter)
                runs.push_back({field, {}});
            else if (!runs.empty() && !runs.back().field.letter)
                runs.pop_back();
        } else {
            add_text(std::u16string(1, c == u'\u202f' ? u' ' : c));
            ++i;
        }
    }
    std::u16string picture;
    // Quotes are put back only here, after the neighbouring texts have been joined, so each
    // literal run gets at most one pair.
    for (const Run& run : runs)
        picture += run.field.letter ? std::u16string(static_cast<std::size_t>(run.field.count), run.field.letter)
                                    : picture_text(run.text);
    return picture;
}

std::u16string pattern_of(icu::DateFormat* format) {
    // The cast gives null for a null format as well as for another kind of format, and both then
    // yield an empty picture.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return picture_from_pattern(text_of(pattern));
}

std::u16string date_picture(icu::DateFormat::EStyle style, const icu::Locale& locale) {
    // ICU hands over ownership of the format it creates, so it is held here until its pattern has
    // been copied out.
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, locale));
    return pattern_of(format.get());
}

std::u16string time_picture(const icu::Locale& locale) {
    // The medium style is used because it includes the seconds; format_time drops them again when
    // its flags ask.
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    return pattern_of(format.get());
}

using Context = icu::DateFormatSymbols::DtContextType;
using Width = icu::DateFormatSymbols::DtWidthType;

// Copies as many names as both sides have room for; missing ones stay empty and surplus ones are
// ignored. The source array belongs to the symbols object, so the texts are copied out.
template <std::size_t N>
void copy_names(const icu::UnicodeString* names, int32_t count, std::array<std::u16string, N>& out) {
    for (std::size_t i = 0; i < N && static_cast<int32_t>(i) < count; ++i)
        out[i] = text_of(names[i]);
}

// ICU's weekdays run from 1 (Sunday) to 7; ours from Monday.
std::array<std::u16string, 7> monday_first(const icu::DateFormatSymbols& symbols, Context context, Width width) {
    int32_t count = 0;
    const icu::UnicodeString* days = symbols.getWeekdays(count, context, width);
    // Eight places are needed because ICU leaves index 0 unused and puts Sunday at 1.
    std::array<std::u16string, 8> sunday_first;
    copy_names(days, count, sunday_first);
    std::array<std::u16string, 7> out;
    for (std::size_t day = 0; day < 7; ++day)
        out[day] = sunday_first[day == 6 ? 1 : day + 2];
    return out;
}

DayNames read_days(const icu::DateFormatSymbols& symbols, Context context) {
    return {monday_first(symbols, context, icu::DateFormatSymbols::WIDE),
            monday_first(symbols, context, icu::DateFormatSymbols::ABBREVIATED)};
}

std::array<std::u16string, 12> months_of(const icu::DateFormatSymbols& symbols, Context context, Width width) {
    int32_t count = 0;
    const icu::UnicodeString* months = symbols.getMonths(count, context, width);
    std::array<std::u16string, 12> out;
    // ICU's months already start with January at index 0, so unlike the weekdays they need no
    // shift.
    copy_names(months, count, out);
    return out;
}

MonthNames read_months(const icu::DateFormatSymbols& symbols, Context context) {
    return {months_of(symbols, context, icu::DateFormatSymbols::WIDE),
            months_of(symbols, context, icu::DateFormatSymbols::ABBREVIATED)};
}

// Whether the locale's full date writes its day by itself (ICU's 'c') rather than in its date
// form ('E'), as Finnish does.
bool dates_use_standalone_days(const icu::Locale& locale) {
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple)
        return false;
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        // Each quote flips the state, and a doubled one flips it twice and so leaves it unchanged.
        // Without this a c inside quoted words would pass for the weekday field.
        quoted = quoted != (pattern[i] == u'\'');
        if (!quoted && pattern[i] == u'c')
            return true;
    }
    return false;
}

// data arrives holding the English marks, and each group is replaced only when ICU supplies it, so
// one failed read leaves a usable value and does not stop the others.
void read_marks(const icu::Locale& locale, const icu::DateFormatSymbols& symbols, LocaleData& data) {
    int32_t count = 0;
    const icu::UnicodeString* marks = symbols.getAmPmStrings(count);
    if (count >= 2) {
        data.am = text_of(marks[0]);
        data.pm = text_of(marks[1]);
    }
    const icu::UnicodeString* eras = symbols.getEras(count);
    // Index 0 is the era before year 1 and index 1 the current one, the only one the dates here
    // write.
    if (count >= 2)
        data.era = text_of(eras[1]);
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols numbers(locale, status);
    if (U_SUCCESS(status)) {
        data.decimal = text_of(numbers.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        data.thousand = text_of(numbers.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    }
    // ICU calls do nothing when handed a status that already holds an error, so a failure of the
    // number symbols must be cleared before the calendar is asked.
    status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    if (U_SUCCESS(status) && calendar) {
        const int first = calendar->getFirstDayOfWeek(status);  // 1 Sunday .. 7 Saturday
        // Turns ICU's count into one digit with Monday as 0: Sunday 1 gives "6", Monday 2 gives
        // "0", Saturday 7 gives "5".
        if (U_SUCCESS(status) && first >= 1 && first <= 7)
            data.first_day = std::u16string(1, static_cast<char16_t>(u'0' + (first + 5) % 7));
    }
}

void read_pictures(LANGID id, const icu::Locale& locale, LocaleData& data) {
    // The phone's row replaces all three pictures at once and ICU's patterns are then not read at
    // all.
    for (const PhonePictures& phone : PHONE_PICTURES)
        if (phone.id == id) {
            data.short_date = phone.short_date;
            data.long_date = phone.long_date;
            data.time_format = phone.time_format;
            return;
        }
    data.short_date = date_picture(icu::DateFormat::kShort, locale);
    data.long_date = date_picture(icu::DateFormat::kFull, locale);
    data.time_format = time_picture(locale);
}

// What ICU says of a language; nothing when ICU has no data for it.
std::optional<LocaleData> icu_locale_data(const LanguageCode& code) {
    std::string name = code.language;
    // Gives names such as "de_AT", or just "de" for a row that stands for any country.
    if (code.country)
        name += std::string("_") + code.country;
    icu::Locale locale(name.c_str());
    UErrorCode status = U_ZERO_ERROR;
    // Fills in the usual script and country, so "de" gains DE; the country code below relies on
    // this for rows that have none.
    locale.addLikelySubtags(status);
    // This has to be checked first, because ICU answers for a language it does not know with data
    // of its default locale instead of an error.
    if (locale.isBogus() || !icu_languages().count(locale.getLanguage()))
        return std::nullopt;
    // A failure to add the subtags is let pass, so its status must not reach the next call, which
    // would then do nothing.
    status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Starts from a full copy of the English data, so whatever ICU does not supply below still has
    // a value.
    LocaleData data = english_us();
    icu::UnicodeString text;
    // ICU writes into text and returns a reference to it, so the name has to be copied out before
    // the next call reuses it.
    data.english_name = text_of(locale.getDisplayLanguage(icu::Locale::getEnglish(), text));
    data.native_name = text_of(locale.getDisplayLanguage(locale, text));
    data.iso_language = std::u16string(code.language, code.language + std::char_traits<char>::length(code.language));
    const std::string_view country = locale.getCountry();
    data.iso_country = std::u16string(country.begin(), country.end());
    // Standalone names serve lists and GetLocaleInfoW; the forms used inside a date are kept apart
    // in date_days and format_months, which format_date reads.
    data.days = read_days(symbols, icu::DateFormatSymbols::STANDALONE);
    data.date_days = dates_use_standalone_days(locale) ? data.days : read_days(symbols, icu::DateFormatSymbols::FORMAT);
    data.months = read_months(symbols, icu::DateFormatSymbols::STANDALONE);
    data.format_months = read_months(symbols, icu::DateFormatSymbols::FORMAT);
    read_marks(locale, symbols, data);
    read_pictures(code.id, locale, data);
    return data;
}

}  // namespace

LANGID language_from_environment() {
    const char* value = nullptr;
    // The first variable that is set and not empty decides, even if its language turns out to be
    // unknown. With LC_ALL empty and LANG "de_DE.UTF-8" the result is German.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value)
            break;
        // Forgets an empty value, so that when the last variable is empty too the test below sees
        // null.
        value = nullptr;
    }
    if (!value)
        return ENGLISH_US;
    const std::string_view text = value;
    // The language ends at the first mark: "pt_BR.UTF-8" gives "pt" and, up to the dot, "BR".
    // "C.UTF-8" gives "C", which matches no row and ends as US English.
    const std::size_t language_end = text.find_first_of("_.@");
    std::string language(text.substr(0, language_end));
    std::string country;
    // Only an underscore brings in a country; after a dot or an at sign comes an encoding or a
    // modifier, and country stays empty.
    if (language_end != std::string_view::npos && text[language_end] == '_') {
        const std::size_t country_end = text.find_first_of(".@", language_end + 1);
        country = std::string(text.substr(language_end + 1, country_end == std::string_view::npos
                                                                ? std::string_view::npos
                                                                : country_end - language_end - 1));
    }
    // The table holds lower-case languages and upper-case countries, so both are brought to that
    // form before the exact comparison.
    for (char& c : language)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (char& c : country)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // An unlisted or absent country falls through to the language's null row: "de_XX" and "de"
    // both give 0x0407.
    for (const LanguageCode& code : LANGUAGES)
        if (language == code.language && (!code.country || country == code.country))
            return code.id;
    return ENGLISH_US;
}

const LocaleData& locale_data_of(LANGID language) {
    const LanguageCode* code = find_language(language);
    // Unknown languages and US English return here without taking the lock or touching ICU.
    if (!code || code->id == ENGLISH_US)
        return english_us();
    static std::mutex guard;
    static std::map<LANGID, std::unique_ptr<LocaleData>> cache;
    // Held while ICU is read too, so two threads asking for the same language cannot both load it;
    // a request for another language waits meanwhile.
    const std::lock_guard<std::mutex> lock(guard);
    // The key is the id of the row found, not the id asked for, so unlisted countries of a
    // language share one entry. A first request creates it as null, which marks it as not yet
    // loaded.
    std::unique_ptr<LocaleData>& data = cache[code->id];
    if (!data) {
        std::optional<LocaleData> read = icu_locale_data(*code);
        // The English fallback is stored as well, so a language without ICU data is looked up
        // there only once.
        data = std::make_unique<LocaleData>(read ? std::move(*read) : english_us());
    }
    // The reference stays good after the lock is released: the object has its own allocation, and
    // entries are neither replaced nor removed once filled.
    return *data;
}
