// Locale services from our own tables: the user's language from the host environment, time and
// date pictures, names, and case mapping.
#include "platform/locale.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/case_map.h"
#include "platform/kernel.h"

namespace {

constexpr LANGID kEnglishUs = 0x0409;

// Language and country codes of the host environment -> language ids.
struct LanguageCode {
    const char* language;
    const char* country;  // null: any country not listed before
    LANGID id;
};

const LanguageCode kLanguages[] = {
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

// What a locale writes: names (Monday first), pictures and marks.
struct LocaleData {
    LANGID id;  // matched whole first, then by primary language
    const char16_t* english_name;
    const char16_t* native_name;
    const char16_t* iso_language;
    const char16_t* iso_country;
    const char16_t* days[7];
    const char16_t* short_days[7];
    const char16_t* months[12];
    const char16_t* short_months[12];
    const char16_t* genitive_months[12];  // null: the months as they are
    const char16_t* short_date;
    const char16_t* long_date;
    const char16_t* time_format;
    const char16_t* am;
    const char16_t* pm;
    const char16_t* decimal;
    const char16_t* thousand;
    const char16_t* first_day;  // "0" Monday .. "6" Sunday
};

#define EN_DAYS \
    { u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday" }
#define EN_SHORT_DAYS \
    { u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun" }
#define EN_MONTHS                                                                                                   \
    {                                                                                                               \
        u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October", \
            u"November", u"December"                                                                                \
    }
#define EN_SHORT_MONTHS \
    { u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec" }
#define NO_GENITIVE \
    {}

const LocaleData kLocales[] = {
    {0x0409, u"English", u"English", u"en", u"US", EN_DAYS, EN_SHORT_DAYS, EN_MONTHS, EN_SHORT_MONTHS, NO_GENITIVE,
     u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"h:mm:ss tt", u"AM", u"PM", u".", u",", u"6"},
    {0x0809, u"English", u"English", u"en", u"GB", EN_DAYS, EN_SHORT_DAYS, EN_MONTHS, EN_SHORT_MONTHS, NO_GENITIVE,
     u"dd/MM/yyyy", u"dd MMMM yyyy", u"HH:mm:ss", u"AM", u"PM", u".", u",", u"0"},
    {0x0407,
     u"German",
     u"Deutsch",
     u"de",
     u"DE",
     {u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag", u"Sonntag"},
     {u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa", u"So"},
     {u"Januar", u"Februar", u"März", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September", u"Oktober",
      u"November", u"Dezember"},
     {u"Jan", u"Feb", u"Mrz", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"},
     NO_GENITIVE,
     u"dd.MM.yyyy",
     u"dddd, d. MMMM yyyy",
     u"HH:mm:ss",
     u"",
     u"",
     u",",
     u".",
     u"0"},
    {0x040C,
     u"French",
     u"français",
     u"fr",
     u"FR",
     {u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi", u"dimanche"},
     {u"lun.", u"mar.", u"mer.", u"jeu.", u"ven.", u"sam.", u"dim."},
     {u"janvier", u"février", u"mars", u"avril", u"mai", u"juin", u"juillet", u"août", u"septembre", u"octobre",
      u"novembre", u"décembre"},
     {u"janv.", u"févr.", u"mars", u"avr.", u"mai", u"juin", u"juil.", u"août", u"sept.", u"oct.", u"nov.", u"déc."},
     NO_GENITIVE,
     u"dd/MM/yyyy",
     u"dddd d MMMM yyyy",
     u"HH:mm:ss",
     u"",
     u"",
     u",",
     u"\u00a0",
     u"0"},
    {0x0C0A,
     u"Spanish",
     u"español",
     u"es",
     u"ES",
     {u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado", u"domingo"},
     {u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb", u"dom"},
     {u"enero", u"febrero", u"marzo", u"abril", u"mayo", u"junio", u"julio", u"agosto", u"septiembre", u"octubre",
      u"noviembre", u"diciembre"},
     {u"ene", u"feb", u"mar", u"abr", u"may", u"jun", u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"},
     NO_GENITIVE,
     u"dd/MM/yyyy",
     u"dddd, d' de 'MMMM' de 'yyyy",
     u"H:mm:ss",
     u"",
     u"",
     u",",
     u".",
     u"0"},
    {0x0410,
     u"Italian",
     u"italiano",
     u"it",
     u"IT",
     {u"lunedì", u"martedì", u"mercoledì", u"giovedì", u"venerdì", u"sabato", u"domenica"},
     {u"lun", u"mar", u"mer", u"gio", u"ven", u"sab", u"dom"},
     {u"gennaio", u"febbraio", u"marzo", u"aprile", u"maggio", u"giugno", u"luglio", u"agosto", u"settembre",
      u"ottobre", u"novembre", u"dicembre"},
     {u"gen", u"feb", u"mar", u"apr", u"mag", u"giu", u"lug", u"ago", u"set", u"ott", u"nov", u"dic"},
     NO_GENITIVE,
     u"dd/MM/yyyy",
     u"dddd d MMMM yyyy",
     u"HH:mm:ss",
     u"",
     u"",
     u",",
     u".",
     u"0"},
    {0x0413,
     u"Dutch",
     u"Nederlands",
     u"nl",
     u"NL",
     {u"maandag", u"dinsdag", u"woensdag", u"donderdag", u"vrijdag", u"zaterdag", u"zondag"},
     {u"ma", u"di", u"wo", u"do", u"vr", u"za", u"zo"},
     {u"januari", u"februari", u"maart", u"april", u"mei", u"juni", u"juli", u"augustus", u"september", u"oktober",
      u"november", u"december"},
     {u"jan", u"feb", u"mrt", u"apr", u"mei", u"jun", u"jul", u"aug", u"sep", u"okt", u"nov", u"dec"},
     NO_GENITIVE,
     u"d-M-yyyy",
     u"dddd d MMMM yyyy",
     u"H:mm:ss",
     u"",
     u"",
     u",",
     u".",
     u"0"},
    {0x0416,
     u"Portuguese",
     u"português",
     u"pt",
     u"BR",
     {u"segunda-feira", u"terça-feira", u"quarta-feira", u"quinta-feira", u"sexta-feira", u"sábado", u"domingo"},
     {u"seg", u"ter", u"qua", u"qui", u"sex", u"sáb", u"dom"},
     {u"janeiro", u"fevereiro", u"março", u"abril", u"maio", u"junho", u"julho", u"agosto", u"setembro", u"outubro",
      u"novembro", u"dezembro"},
     {u"jan", u"fev", u"mar", u"abr", u"mai", u"jun", u"jul", u"ago", u"set", u"out", u"nov", u"dez"},
     NO_GENITIVE,
     u"dd/MM/yyyy",
     u"dddd, d' de 'MMMM' de 'yyyy",
     u"HH:mm:ss",
     u"",
     u"",
     u",",
     u".",
     u"6"},
    {0x0419,
     u"Russian",
     u"русский",
     u"ru",
     u"RU",
     {u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота", u"воскресенье"},
     {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"},
     {u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь", u"Июль", u"Август", u"Сентябрь", u"Октябрь",
      u"Ноябрь", u"Декабрь"},
     {u"янв", u"фев", u"мар", u"апр", u"май", u"июн", u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"},
     {u"января", u"февраля", u"марта", u"апреля", u"мая", u"июня", u"июля", u"августа", u"сентября", u"октября",
      u"ноября", u"декабря"},
     u"dd.MM.yyyy",
     u"d MMMM yyyy 'г.'",
     u"H:mm:ss",
     u"",
     u"",
     u",",
     u"\u00a0",
     u"0"},
    {0x0415,
     u"Polish",
     u"polski",
     u"pl",
     u"PL",
     {u"poniedziałek", u"wtorek", u"środa", u"czwartek", u"piątek", u"sobota", u"niedziela"},
     {u"pon.", u"wt.", u"śr.", u"czw.", u"pt.", u"sob.", u"niedz."},
     {u"styczeń", u"luty", u"marzec", u"kwiecień", u"maj", u"czerwiec", u"lipiec", u"sierpień", u"wrzesień",
      u"październik", u"listopad", u"grudzień"},
     {u"sty", u"lut", u"mar", u"kwi", u"maj", u"cze", u"lip", u"sie", u"wrz", u"paź", u"lis", u"gru"},
     {u"stycznia", u"lutego", u"marca", u"kwietnia", u"maja", u"czerwca", u"lipca", u"sierpnia", u"września",
      u"października", u"listopada", u"grudnia"},
     u"dd.MM.yyyy",
     u"d MMMM yyyy",
     u"HH:mm:ss",
     u"",
     u"",
     u",",
     u"\u00a0",
     u"0"},
    {0x0422,
     u"Ukrainian",
     u"українська",
     u"uk",
     u"UA",
     {u"понеділок", u"вівторок", u"середа", u"четвер", u"п\u02bcятниця", u"субота", u"неділя"},
     {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Нд"},
     {u"січень", u"лютий", u"березень", u"квітень", u"травень", u"червень", u"липень", u"серпень", u"вересень",
      u"жовтень", u"листопад", u"грудень"},
     {u"січ", u"лют", u"бер", u"кві", u"тра", u"чер", u"лип", u"сер", u"вер", u"жов", u"лис", u"гру"},
     {u"січня", u"лютого", u"березня", u"квітня", u"травня", u"червня", u"липня", u"серпня", u"вересня", u"жовтня",
      u"листопада", u"грудня"},
     u"dd.MM.yyyy",
     u"d MMMM yyyy' р.'",
     u"H:mm:ss",
     u"",
     u"",
     u",",
     u"\u00a0",
     u"0"},
    {0x0405,
     u"Czech",
     u"čeština",
     u"cs",
     u"CZ",
     {u"pondělí", u"úterý", u"středa", u"čtvrtek", u"pátek", u"sobota", u"neděle"},
     {u"po", u"út", u"st", u"čt", u"pá", u"so", u"ne"},
     {u"leden", u"únor", u"březen", u"duben", u"květen", u"červen", u"červenec", u"srpen", u"září", u"říjen",
      u"listopad", u"prosinec"},
     {u"led", u"úno", u"bře", u"dub", u"kvě", u"čvn", u"čvc", u"srp", u"zář", u"říj", u"lis", u"pro"},
     {u"ledna", u"února", u"března", u"dubna", u"května", u"června", u"července", u"srpna", u"září", u"října",
      u"listopadu", u"prosince"},
     u"dd.MM.yyyy",
     u"d. MMMM yyyy",
     u"H:mm:ss",
     u"",
     u"",
     u",",
     u"\u00a0",
     u"0"},
    {0x041D,
     u"Swedish",
     u"svenska",
     u"sv",
     u"SE",
     {u"måndag", u"tisdag", u"onsdag", u"torsdag", u"fredag", u"lördag", u"söndag"},
     {u"mån", u"tis", u"ons", u"tor", u"fre", u"lör", u"sön"},
     {u"januari", u"februari", u"mars", u"april", u"maj", u"juni", u"juli", u"augusti", u"september", u"oktober",
      u"november", u"december"},
     {u"jan", u"feb", u"mar", u"apr", u"maj", u"jun", u"jul", u"aug", u"sep", u"okt", u"nov", u"dec"},
     NO_GENITIVE,
     u"yyyy-MM-dd",
     u"'den 'd MMMM yyyy",
     u"HH:mm:ss",
     u"",
     u"",
     u",",
     u"\u00a0",
     u"0"},
    {0x041F,
     u"Turkish",
     u"Türkçe",
     u"tr",
     u"TR",
     {u"Pazartesi", u"Salı", u"Çarşamba", u"Perşembe", u"Cuma", u"Cumartesi", u"Pazar"},
     {u"Pzt", u"Sal", u"Çar", u"Per", u"Cum", u"Cmt", u"Paz"},
     {u"Ocak", u"Şubat", u"Mart", u"Nisan", u"Mayıs", u"Haziran", u"Temmuz", u"Ağustos", u"Eylül", u"Ekim", u"Kasım",
      u"Aralık"},
     {u"Oca", u"Şub", u"Mar", u"Nis", u"May", u"Haz", u"Tem", u"Ağu", u"Eyl", u"Eki", u"Kas", u"Ara"},
     NO_GENITIVE,
     u"dd.MM.yyyy",
     u"d MMMM yyyy dddd",
     u"HH:mm:ss",
     u"",
     u"",
     u",",
     u".",
     u"0"},
};

// The language a locale id stands for; the defaults and neutral ids are the user's language.
LANGID language_of(LCID locale) {
    const LANGID id = LANGIDFROMLCID(locale);
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || PRIMARYLANGID(id) == 0)
        return GetUserDefaultLangID();
    return id;
}

const LocaleData& locale_data(LCID locale) {
    const LANGID id = language_of(locale);
    for (const LocaleData& data : kLocales)
        if (data.id == id)
            return data;
    for (const LocaleData& data : kLocales)
        if (PRIMARYLANGID(data.id) == PRIMARYLANGID(id))
            return data;
    return kLocales[0];
}

// The first of LC_ALL, LC_MESSAGES, LANG that is set, as "ll_CC.codeset@modifier".
LANGID language_from_environment() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value)
            break;
        value = nullptr;
    }
    if (!value)
        return kEnglishUs;
    const std::string_view text = value;
    const std::size_t language_end = text.find_first_of("_.@");
    std::string language(text.substr(0, language_end));
    std::string country;
    if (language_end != std::string_view::npos && text[language_end] == '_') {
        const std::size_t country_end = text.find_first_of(".@", language_end + 1);
        country = std::string(text.substr(language_end + 1, country_end == std::string_view::npos
                                                                ? std::string_view::npos
                                                                : country_end - language_end - 1));
    }
    for (char& c : language)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (char& c : country)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const LanguageCode& code : kLanguages)
        if (language == code.language && (!code.country || country == code.country))
            return code.id;
    return kEnglishUs;
}

// Writes text into a caller's buffer by the locale calls' rules.
int answer(const std::u16string& text, LPWSTR buffer, int size) {
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0)
        return needed;
    if (size < 0 || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return needed;
}

std::u16string number(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", digits, value);
    return std::u16string(text, text + std::strlen(text));
}

// One piece of a picture: a field letter repeated count times, or literal text.
struct Piece {
    char16_t field;  // 0 for literal text
    int count;
    std::u16string text;
};

std::vector<Piece> parse_picture(const std::u16string& picture, const std::u16string& fields) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            std::u16string quoted;
            ++i;
            while (i < picture.size()) {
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
            std::size_t end = i;
            while (end < picture.size() && picture[end] == c)
                ++end;
            pieces.push_back({c, static_cast<int>(end - i), {}});
            i = end;
        } else {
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
    for (std::size_t i = 0; i < pieces.size();) {
        if (pieces[i].field == 0 || letters.find(pieces[i].field) == std::u16string::npos) {
            ++i;
            continue;
        }
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        if (i > 0 && pieces[i - 1].field == 0) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i - 1));
            --i;
        } else if (i < pieces.size() && pieces[i].field == 0) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

bool valid_time(const SYSTEMTIME& t) {
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// The date with its weekday worked out; false for a date that does not exist.
bool normalise_date(const SYSTEMTIME& in, SYSTEMTIME& out) {
    SYSTEMTIME date = in;
    date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
    FILETIME ticks{};
    return SystemTimeToFileTime(&date, &ticks) && FileTimeToSystemTime(&ticks, &out);
}

std::u16string format_time(const LocaleData& data, DWORD flags, const SYSTEMTIME& t, const std::u16string& picture) {
    std::vector<Piece> pieces = parse_picture(picture, u"hHmst");
    if (flags & TIME_NOMINUTESORSECONDS)
        drop_fields(pieces, u"ms");
    else if (flags & TIME_NOSECONDS)
        drop_fields(pieces, u"s");
    if (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT))
        drop_fields(pieces, u"t");
    std::u16string out;
    const int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    const std::u16string marker = t.wHour < 12 ? data.am : data.pm;
    for (const Piece& piece : pieces) {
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
    bool has_day_number = false;
    for (const Piece& piece : pieces)
        has_day_number = has_day_number || (piece.field == u'd' && piece.count <= 2);
    const int weekday = (t.wDayOfWeek + 6) % 7;  // Monday first
    std::u16string out;
    for (const Piece& piece : pieces) {
        switch (piece.field) {
        case u'd':
            out += piece.count >= 4   ? std::u16string(data.days[weekday])
                   : piece.count == 3 ? std::u16string(data.short_days[weekday])
                                      : number(t.wDay, piece.count);
            break;
        case u'M':
            if (piece.count >= 4)
                out += has_day_number && data.genitive_months[0] ? data.genitive_months[t.wMonth - 1]
                                                                 : data.months[t.wMonth - 1];
            else if (piece.count == 3)
                out += data.short_months[t.wMonth - 1];
            else
                out += number(t.wMonth, piece.count);
            break;
        case u'y':
            out += piece.count <= 2 ? number(t.wYear % 100, piece.count) : number(t.wYear, piece.count >= 5 ? 5 : 4);
            break;
        case u'g': out += u"A.D."; break;
        default: out += piece.text;
        }
    }
    return out;
}

LPWSTR map_text(LPWSTR text, char16_t (*map)(char16_t)) {
    const auto value = reinterpret_cast<std::uintptr_t>(text);
    if (value <= 0xFFFF)
        return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(map(static_cast<char16_t>(value))));
    for (LPWSTR c = text; *c; ++c)
        *c = map(*c);
    return text;
}

DWORD map_buffer(LPWSTR text, DWORD length, char16_t (*map)(char16_t)) {
    if (!text)
        return 0;
    for (DWORD i = 0; i < length; ++i)
        text[i] = map(text[i]);
    return length;
}

}  // namespace

LANGID GetUserDefaultLangID() { return language_from_environment(); }
LANGID GetSystemDefaultLangID() { return language_from_environment(); }
LANGID GetUserDefaultUILanguage() { return language_from_environment(); }
LCID GetUserDefaultLCID() { return MAKELCID(language_from_environment(), SORT_DEFAULT); }
LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }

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
    return answer(format_time(data, flags, *time, format ? format : data.time_format), buffer, size);
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size) {
    SYSTEMTIME now{};
    if (!date) {
        GetLocalTime(&now);
        date = &now;
    }
    SYSTEMTIME day{};
    if (!normalise_date(*date, day) || (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LocaleData& data = locale_data(locale);
    const std::u16string picture = format ? format : (flags & DATE_LONGDATE) ? data.long_date : data.short_date;
    return answer(format_date(data, day, picture), buffer, size);
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size) {
    const LocaleData& data = locale_data(locale);
    type &= ~0x80000000u;  // LOCALE_NOUSEROVERRIDE
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7)
        return answer(data.days[type - LOCALE_SDAYNAME1], buffer, size);
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7)
        return answer(data.short_days[type - LOCALE_SABBREVDAYNAME1], buffer, size);
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12)
        return answer(data.months[type - LOCALE_SMONTHNAME1], buffer, size);
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12)
        return answer(data.short_months[type - LOCALE_SABBREVMONTHNAME1], buffer, size);
    const LANGID id = language_of(locale);
    switch (type) {
    case LOCALE_ILANGUAGE: {
        char text[8];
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
    case LOCALE_SDATE: {
        const std::vector<Piece> pieces = parse_picture(data.short_date, u"dMyg");
        for (const Piece& piece : pieces)
            if (piece.field == 0)
                return answer(piece.text, buffer, size);
        return answer(u"/", buffer, size);
    }
    case LOCALE_STIME: return answer(u":", buffer, size);
    case LOCALE_IFIRSTDAYOFWEEK: return answer(data.first_day, buffer, size);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

LPWSTR CharUpperW(LPWSTR text) { return text ? map_text(text, upper_char) : text; }
LPWSTR CharLowerW(LPWSTR text) { return text ? map_text(text, lower_char) : text; }
DWORD CharUpperBuffW(LPWSTR text, DWORD length) { return map_buffer(text, length, upper_char); }
DWORD CharLowerBuffW(LPWSTR text, DWORD length) { return map_buffer(text, length, lower_char); }
BOOL IsCharUpperW(WCHAR ch) { return lower_char(ch) != ch; }
BOOL IsCharLowerW(WCHAR ch) { return is_lower_letter(ch); }
BOOL IsCharAlphaW(WCHAR ch) { return is_letter(ch); }
BOOL IsCharAlphaNumericW(WCHAR ch) { return is_letter(ch) || (ch >= u'0' && ch <= u'9'); }
