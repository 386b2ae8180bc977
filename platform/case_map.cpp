#include "platform/case_map.h"

#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace {

UChar32 upper_of(UChar32 c) { return u_toupper(c); }
UChar32 lower_of(UChar32 c) { return u_tolower(c); }
// Lower case first, so that a capital I with a dot folds as the plain one does.
UChar32 folded_of(UChar32 c) { return u_foldCase(u_tolower(c), U_FOLD_CASE_DEFAULT); }

// The ASCII letters a mapping changes: they only flip the case bit, so that Latin text, most of
// what lists sort, needs no table look-up.
struct AsciiCase {
    char16_t first, last;
};
constexpr AsciiCase TO_UPPER{u'a', u'z'};
constexpr AsciiCase TO_LOWER{u'A', u'Z'};

// The value in each of four 16-bit lanes.
constexpr std::uint64_t lanes(std::uint64_t value) { return value * 0x0001000100010001u; }

// When the four units from i are all ASCII, maps them at once and answers true: a lane gets bit 7
// from adding 0x80 - first exactly when it is first or above, and from adding 0x7F - last when
// it is above last; no lane below 0x80 carries into the next.
bool map_ascii_word(char16_t* text, std::size_t i, std::size_t length, AsciiCase ascii) {
    std::uint64_t word = 0;
    if (i + 4 > length)
        return false;
    std::memcpy(&word, text + i, sizeof word);
    if (word & lanes(0xFF80))
        return false;
    const std::uint64_t from_first = word + lanes(0x80u - ascii.first);
    const std::uint64_t past_last = word + lanes(0x7Fu - ascii.last);
    word ^= (from_first & ~past_last & lanes(0x80)) >> 2;
    std::memcpy(text + i, &word, sizeof word);
    return true;
}

// Maps every character of text in place; one that would need another number of code units
// stays as it is (no simple mapping does that today).
void map_text(char16_t* text, std::size_t length, UChar32 (*map)(UChar32), AsciiCase ascii) {
    for (std::size_t i = 0; i < length;) {
        if (map_ascii_word(text, i, length, ascii)) {
            i += 4;
            continue;
        }
        if (text[i] < 0x80) {
            if (text[i] >= ascii.first && text[i] <= ascii.last)
                text[i] ^= 0x20;
            ++i;
            continue;
        }
        const std::size_t start = i;
        UChar32 c = 0;
        U16_NEXT(text, i, length, c);
        const UChar32 mapped = map(c);
        if (static_cast<std::size_t>(U16_LENGTH(mapped)) != i - start)
            continue;
        std::size_t at = start;
        U16_APPEND_UNSAFE(text, at, mapped);
    }
}

char16_t map_char(char16_t c, UChar32 (*map)(UChar32)) {
    const UChar32 mapped = map(c);
    return U16_IS_SURROGATE(c) || mapped > 0xFFFF ? c : static_cast<char16_t>(mapped);
}

}  // namespace

char16_t upper_char(char16_t c) { return map_char(c, upper_of); }
char16_t lower_char(char16_t c) { return map_char(c, lower_of); }
void upper_text(char16_t* text, std::size_t length) { map_text(text, length, upper_of, TO_UPPER); }
void lower_text(char16_t* text, std::size_t length) { map_text(text, length, lower_of, TO_LOWER); }
bool is_lower_letter(char16_t c) { return u_islower(c); }
bool is_upper_letter(char16_t c) { return u_isupper(c); }
bool is_letter(char16_t c) { return u_isalpha(c); }

std::u16string fold_case(std::u16string text) {
    map_text(text.data(), text.size(), folded_of, TO_LOWER);
    return text;
}
