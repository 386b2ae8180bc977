/*
 * Looks up a language's English name and short code by its primary language number. The table is a
 * compile-time constant indexed directly by that number, with gaps left as null names, so a lookup
 * is a bounds check and one array access. Its narrow texts are widened into new strings on every
 * successful call.
 */
#include "foundation/language_names.h"

#include <string_view>

#include "foundation/conversions.h"
#include "platform/locale.h"

namespace {

struct LanguageName {
    char code[4];
    // Null where no row fills the slot; the lookup uses this to detect unknown numbers.
    const char* name;
};

// One more than the highest row number, 0x61 = 97. A row beyond it would index outside entries and
// stop the constant from compiling, so raise this with the table.
constexpr int LANGUAGE_COUNT = 98;

struct LanguageNames {
    LanguageName entries[LANGUAGE_COUNT] = {};

    constexpr LanguageNames() {
        struct Row {
            int number;
            const char* code;
            const char* name;
        };
        constexpr Row rows[] = {
            {0x01, "AR", "ARABIC"},       {0x02, "BG", "BULGARIAN"},  {0x03, "CA", "CATALAN"},
            {0x04, "ZH", "CHINESE"},      {0x05, "CS", "CZECH"},      {0x06, "DA", "DANISH"},
            {0x07, "DE", "GERMAN"},       {0x08, "EL", "GREEK"},      {0x09, "EN", "ENGLISH"},
            {0x0A, "ES", "SPANISH"},      {0x0B, "FI", "FINNISH"},    {0x0C, "FR", "FRENCH"},
            {0x0D, "HE", "HEBREW"},       {0x0E, "HU", "HUNGARIAN"},  {0x0F, "IS", "ICELANDIC"},
            {0x10, "IT", "ITALIAN"},      {0x11, "JA", "JAPANESE"},   {0x12, "KO", "KOREAN"},
            {0x13, "NL", "DUTCH"},        {0x14, "NO", "NORWEGIAN"},  {0x15, "PL", "POLISH"},
            {0x16, "PT", "PORTUGUESE"},   {0x18, "RO", "ROMANIAN"},   {0x19, "RU", "RUSSIAN"},
            {0x1A, "HR", "CROATIAN"},     {0x1B, "SK", "SLOVAK"},     {0x1C, "SQ", "ALBANIAN"},
            {0x1D, "SV", "SWEDISH"},      {0x1E, "TH", "THAI"},       {0x1F, "TR", "TURKISH"},
            {0x20, "UR", "URDU"},         {0x21, "ID", "INDONESIAN"}, {0x22, "UK", "UKRAINIAN"},
            {0x23, "BE", "BYELORUSSIAN"}, {0x24, "SL", "SLOVENIAN"},  {0x25, "ET", "ESTONIAN"},
            {0x26, "", "LATVIAN"},        {0x27, "LT", "LITHUANIAN"}, {0x29, "FA", "PERSIAN"},
            {0x2A, "VI", "VIETNAMESE"},   {0x2B, "HY", "ARMENIAN"},   {0x2C, "AZ", "AZERBAIJANI"},
            {0x2D, "EU", "BASQUE"},       {0x2F, "MK", "MACEDONIAN"}, {0x36, "AF", "AFRIKAANS"},
            {0x37, "KA", "GEORGIAN"},     {0x38, "FO", "FAROESE"},    {0x39, "HI", "HINDI"},
            {0x3E, "MS", "MALAY"},        {0x3F, "KK", "KAZAKH"},     {0x41, "SW", "SWAHILI"},
            {0x43, "UZ", "UZBEK"},        {0x44, "TT", "TATAR"},      {0x45, "", "BENGALI"},
            {0x46, "PA", "PUNJABI"},      {0x47, "GU", "GUJARATI"},   {0x48, "OR", "ORIYA"},
            {0x49, "TA", "TAMIL"},        {0x4A, "TE", "TELUGU"},     {0x4B, "KN", "KANNADA"},
            {0x4C, "ML", "MALAYALAM"},    {0x4D, "AS", "ASSAMESE"},   {0x4E, "MR", "MARATHI"},
            {0x4F, "SA", "SANSKRIT"},     {0x59, "SD", "SINDHI"},     {0x60, "KS", "KASHMIRI"},
            {0x61, "NE", "NEPALI"},
        };
        for (const Row& row : rows) {
            LanguageName& entry = entries[row.number];
            // Stops after three characters, so the fourth, zero from the {} initialiser, keeps the
            // code terminated for its later conversion to string_view.
            for (int i = 0; i < 3 && row.code[i]; ++i)
                entry.code[i] = row.code[i];
            entry.name = row.name;
        }
    }
};

// Built at program start, before anything else runs.
constexpr LanguageNames LANGUAGE_NAMES;

std::u16string widened(std::string_view text) {
    std::u16string wide;
    widen_chars(text.data(), text.size(), wide);
    return wide;
}

}  // namespace

std::u16string language_name(unsigned language_id, std::u16string* code) {
    // The low ten bits are the primary language and the rest the regional variant: 0x0409 and
    // 0x0809 both give 0x09, ENGLISH.
    const unsigned number = language_id & 0x3FF;
    // The masked number can reach 1023, so the range test must come before the array access.
    // Number 0x17 is in range but has no row.
    if (number < LANGUAGE_COUNT && LANGUAGE_NAMES.entries[number].name) {
        const LanguageName& entry = LANGUAGE_NAMES.entries[number];
        if (code)
            *code = widened(entry.code);
        return widened(entry.name);
    }
    // Cleared so that the caller's string keeps no code from an earlier lookup.
    if (code)
        code->clear();
    return {};
}

std::u16string user_language_name(std::u16string* code) { return language_name(GetUserDefaultLangID(), code); }
