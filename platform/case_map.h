#pragma once
#include <string>

// Per-character case mapping by our own tables (Latin-1, Latin Extended-A and parts of -B and
// Additional, Greek, Cyrillic, Armenian, full-width Latin), independent of the host's locales.

char16_t upper_char(char16_t c);
char16_t lower_char(char16_t c);
// Lower-case letters, those without an upper case (sharp s) included.
bool is_lower_letter(char16_t c);
// Letters by the same tables plus the common scripts without case.
bool is_letter(char16_t c);
// The lower-case form of a text, for comparing names without regard to case.
std::u16string fold_case(std::u16string text);
