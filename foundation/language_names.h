#pragma once
// English names and two-letter codes of the system's primary language numbers.
#include <string>

// The English name of the user's default language, upper case ("RUSSIAN"); empty when the
// language is not in the table. code, when given, receives its two-letter code ("RU").
std::u16string user_language_name(std::u16string* code);
// The same for a given language id.
std::u16string language_name(unsigned language_id, std::u16string* code);
