#pragma once
#include <cstddef>
#include <string>

// Case mapping by ICU's simple (one character to one character) mappings of every script,
// independent of the host's locales and of ICU's locale data.

// A character that maps outside the basic plane, and a lone surrogate, map to themselves.
char16_t upper_char(char16_t c);
char16_t lower_char(char16_t c);
// Maps a text in place, characters beyond the basic plane included; the length never changes.
void upper_text(char16_t* text, std::size_t length);
void lower_text(char16_t* text, std::size_t length);
// Lower-case letters, those without an upper case (sharp s) included.
bool is_lower_letter(char16_t c);
bool is_upper_letter(char16_t c);
// Letters of every script, with or without case.
bool is_letter(char16_t c);
// A form of a text for comparing names without regard to case: final and ordinary sigma, and
// the dotted and plain capital I, compare equal.
std::u16string fold_case(std::u16string text);
