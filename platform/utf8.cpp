#include "platform/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The caller must pass a valid code point, as nothing is checked here. U+1F600 takes the last
// branch and gives F0 9F 98 80.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Writes the character's one or two code units at out; answers the place after them.
char16_t* put_utf16(char16_t* out, char32_t c) {
    if (c < 0x10000) {
        *out++ = static_cast<char16_t>(c);
        return out;
    }
    c -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 | (c >> 10));
    *out++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    return out;
}

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the sequence a lead byte starts and the smallest value it may encode.
bool sequence_shape(unsigned char lead, int& length, char32_t& minimum, char32_t& value) {
    // C0 and C1 could only start overlong forms, and leads above F4 only values past U+10FFFF, so
    // neither is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, value = lead & 0x07;
    } else {
        return false;
    }
    return true;
}

// Byte k of the word in 16-bit lane k, for the four low bytes.
std::uint64_t spread(std::uint64_t half) {
    half = (half | half << 16) & 0x0000FFFF0000FFFFu;
    return (half | half << 8) & 0x00FF00FF00FF00FFu;
}

// When the bytes of text from i, as many as Word holds, are all ASCII, writes them at out as as
// many code units.
template <class Word>
bool ascii_word(std::string_view text, std::size_t i, char16_t* out) {
    Word word = 0;
    if constexpr (std::endian::native != std::endian::little)
        return false;
    if (i + sizeof word > text.size())
        return false;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & static_cast<Word>(0x8080808080808080u))
        return false;
    const std::uint64_t low = spread(word & 0xFFFFFFFFu);
    std::memcpy(out, &low, sizeof low);
    if constexpr (sizeof word == 8) {
        const std::uint64_t high = spread(static_cast<std::uint64_t>(word) >> 32);
        std::memcpy(out + 4, &high, sizeof high);
    }
    return true;
}

// The last bytes of a text all ASCII so far, fewer than four, taken as the four bytes that end
// where the text ends: the units written again over the ones before are the same.
bool ascii_tail(std::string_view text, std::size_t i, char16_t* start, const char16_t* out) {
    const std::size_t tail = text.size() - 4;
    return static_cast<std::size_t>(out - start) == i && text.size() >= 4 && i > tail &&
           ascii_word<std::uint32_t>(text, tail, start + tail);
}

}  // namespace

std::string to_utf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // The bound is tested before the next unit is read; a high surrogate at the end falls
        // through to the replacement.
        if (is_high(c) && i + 1 < text.size() && is_low(text[i + 1])) {
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (is_high(c) || is_low(c)) {
            append_utf8(out, REPLACEMENT);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

std::string to_utf8(const char16_t* text) { return text ? to_utf8(std::u16string(text)) : std::string(); }

std::u16string from_utf8(const std::string& text) {
    // Never more code units than bytes: room for all of them, cut to what was written.
    std::u16string out(text.size(), u'\0');
    out.resize(static_cast<std::size_t>(utf8_to_utf16(text, out.data()) - out.data()));
    return out;
}

char16_t* utf8_to_utf16(std::string_view text, char16_t* out) {
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Most texts are mostly ASCII: eight or four bytes at a time while none has its high
        // bit, and the few after them at once too.
        if (ascii_word<std::uint64_t>(text, i, out)) {
            out += 8;
            i += 8;
            continue;
        }
        if (ascii_word<std::uint32_t>(text, i, out)) {
            out += 4;
            i += 4;
            continue;
        }
        if (ascii_tail(text, i, start, out))
            return start + text.size();
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        int length = 0;
        char32_t minimum = 0;
        char32_t value = 0;
        if (!sequence_shape(lead, length, minimum, value) || i + length > text.size()) {
            *out++ = static_cast<char16_t>(REPLACEMENT);
            ++i;
            continue;
        }
        bool valid = true;
        for (int k = 1; k < length && valid; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            valid = (byte & 0xC0) == 0x80;
            value = (value << 6) | (byte & 0x3F);
        }
        if (!valid || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            *out++ = static_cast<char16_t>(REPLACEMENT);
            ++i;
            continue;
        }
        out = put_utf16(out, value);
        i += length;
    }
    return out;
}
