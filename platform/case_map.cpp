#include "platform/case_map.h"

namespace {

// Upper-case ranges whose lower case lies at a fixed distance.
struct OffsetRange {
    char16_t first;
    char16_t last;
    int delta;
};

const OffsetRange kOffsets[] = {
    {u'A', u'Z', 32},     {0x00C0, 0x00D6, 32}, {0x00D8, 0x00DE, 32}, {0x0386, 0x0386, 38}, {0x0388, 0x038A, 37},
    {0x038C, 0x038C, 64}, {0x038E, 0x038F, 63}, {0x0391, 0x03A1, 32}, {0x03A3, 0x03AB, 32}, {0x0400, 0x040F, 80},
    {0x0410, 0x042F, 32}, {0x0531, 0x0556, 48}, {0xFF21, 0xFF3A, 32},
};

// Ranges of alternating upper and lower letters; upper_even says which of each pair is upper.
struct PairRange {
    char16_t first;
    char16_t last;
    bool upper_even;
};

const PairRange kPairs[] = {
    {0x0100, 0x012F, true},  {0x0132, 0x0137, true},  {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x01CD, 0x01DC, false}, {0x01DE, 0x01EF, true},  {0x01F8, 0x021F, true},
    {0x0222, 0x0233, true},  {0x03D8, 0x03EF, true},  {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},
    {0x04C1, 0x04CE, false}, {0x04D0, 0x052F, true},  {0x1E00, 0x1E95, true},  {0x1EA0, 0x1EFF, true},
};

struct Single {
    char16_t from;
    char16_t to;
};

// Lower -> upper beyond the ranges (some only one way: dotless i, long s, final sigma).
const Single kToUpper[] = {{0x00FF, 0x0178}, {0x04CF, 0x04C0}, {0x0131, u'I'}, {0x017F, u'S'}, {0x03C2, 0x03A3}};
// Upper -> lower beyond the ranges.
const Single kToLower[] = {{0x0178, 0x00FF}, {0x04C0, 0x04CF}, {0x0130, u'i'}};

// Lower-case letters that have no upper case.
const char16_t kCaselessLower[] = {0x00DF, 0x0138, 0x0149, 0x0587};

// Scripts without case, counted as letters.
const OffsetRange kOtherLetters[] = {
    {0x00AA, 0x00AA, 0}, {0x00BA, 0x00BA, 0}, {0x05D0, 0x05EA, 0}, {0x0620, 0x064A, 0},
    {0x0E01, 0x0E30, 0}, {0x3041, 0x30FF, 0}, {0x4E00, 0x9FFF, 0}, {0xAC00, 0xD7A3, 0},
};

}  // namespace

char16_t upper_char(char16_t c) {
    for (const OffsetRange& range : kOffsets)
        if (c >= range.first + range.delta && c <= range.last + range.delta)
            return static_cast<char16_t>(c - range.delta);
    for (const PairRange& range : kPairs)
        if (c >= range.first && c <= range.last && ((c % 2 == 0) != range.upper_even))
            return static_cast<char16_t>(c - 1);
    for (const Single& single : kToUpper)
        if (c == single.from)
            return single.to;
    return c;
}

char16_t lower_char(char16_t c) {
    for (const OffsetRange& range : kOffsets)
        if (c >= range.first && c <= range.last)
            return static_cast<char16_t>(c + range.delta);
    for (const PairRange& range : kPairs)
        if (c >= range.first && c <= range.last && ((c % 2 == 0) == range.upper_even) && c < range.last)
            return static_cast<char16_t>(c + 1);
    for (const Single& single : kToLower)
        if (c == single.from)
            return single.to;
    return c;
}

bool is_lower_letter(char16_t c) {
    if (upper_char(c) != c)
        return true;
    for (const char16_t caseless : kCaselessLower)
        if (c == caseless)
            return true;
    return false;
}

bool is_letter(char16_t c) {
    if (is_lower_letter(c) || lower_char(c) != c)
        return true;
    for (const OffsetRange& range : kOtherLetters)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

std::u16string fold_case(std::u16string text) {
    for (char16_t& c : text)
        c = lower_char(c);
    return text;
}
