#include "foundation/conversions.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/locale.h"

// Building a view from a null pointer is undefined, so null is read as empty text; the append
// functions rely on this.
std::string_view narrow_view(const char* text) { return text ? std::string_view(text) : std::string_view(); }

std::u16string_view wide_view(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

std::string format_int(int value) {
    // The longest int, -2147483648, takes 11 characters. to_chars writes no terminator, so the
    // string ends at result.ptr.
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string format_double(double value) {
    // The longest "%f" text of a double has 309 integer digits, a sign, a point and six decimals.
    char buffer[400];
    // Six decimals are written in each finite case: 1.5 becomes "1.500000". Unlike printf,
    // to_chars ignores the locale, so the point stays a point.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::u16string& append_int(std::u16string& text, int value) { return append_text(text, format_int(value).c_str()); }

std::string& append_int_narrow(std::string& text, int value) { return text += format_int(value); }

std::string& append_point(std::string& text, IntPoint point) {
    append_int_narrow(text, point.x);
    text += ' ';
    return append_int_narrow(text, point.y);
}

std::u16string& append_wstring(std::u16string& text, const std::u16string& more) { return text += more; }

std::u16string& append_wtext(std::u16string& text, const char16_t* more) { return text += wide_view(more); }

std::u16string& append_text(std::u16string& text, const char* more) {
    std::string_view view = narrow_view(more);
    std::u16string wide;
    widen_chars(view.data(), view.size(), wide);
    return text += wide;
}

std::string& append_text_narrow(std::string& text, const char* more) { return text += narrow_view(more); }

void assign_range(std::string& text, const char* first, const char* last) { text.assign(first, last); }

void assign_wrange(std::u16string& text, const char16_t* first, const char16_t* last) { text.assign(first, last); }

// Replaces the old content of text instead of appending, and returns last because the whole range
// is consumed.
const char* widen_range(std::u16string& text, const char* first, const char* last) {
    widen_chars(first, static_cast<std::size_t>(last - first), text);
    return last;
}

void widen_chars(const char* bytes, std::size_t count, std::u16string& text) {
    text.resize(count);
    // Without the cast to unsigned char, the byte 0xE9 would become 0xFFE9 where char is signed,
    // instead of 0x00E9.
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
}

bool widen_into(const std::string& narrow, std::u16string& wide) {
    widen_chars(narrow.data(), narrow.size(), wide);
    return true;
}

std::u16string to_lower(const std::u16string& text) { return to_lower(std::u16string(text)); }

std::u16string to_lower(std::u16string&& text) {
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return std::move(text);
}

std::u16string to_upper(const std::u16string& text) {
    std::u16string copy = text;
    if (!copy.empty())
        CharUpperBuffW(copy.data(), static_cast<DWORD>(copy.size()));
    return copy;
}

bool is_space(char16_t ch) {
    switch (ch) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // This range holds the typographic spaces. U+200B and U+FEFF lie outside the set, so a
    // byte-order mark counts as text.
    default: return ch >= 0x2000 && ch <= 0x200A;
    }
}

// Only the ASCII digits count, so the parsers can subtract u'0' and get a value from 0 to 9.
bool is_digit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

const char16_t* skip_spaces(const char16_t* first, const char16_t* last) {
    while (first != last && is_space(*first))
        ++first;
    return first;
}

namespace {

// Steps shared by both parsers: skip spaces, take one sign. Null when nothing is left.
const char16_t* skip_to_number(const char16_t* first, const char16_t* last, bool& negative) {
    negative = false;
    if (!first || first == last)
        return nullptr;
    first = skip_spaces(first, last);
    if (first == last)
        return nullptr;
    // One sign is taken and no space is skipped after it, so "--5" and "- 5" leave the parsers
    // without a digit and fail.
    if (*first == u'-' || *first == u'+') {
        negative = *first == u'-';
        if (++first == last)
            return nullptr;
    }
    return first;
}

}  // namespace

const char16_t* parse_int(const char16_t* first, const char16_t* last, int& out) {
    bool negative = false;
    const char16_t* pos = skip_to_number(first, last, negative);
    if (!pos)
        return nullptr;
    // The magnitude grows in 64 bits and stops at one past INT_MAX, so nothing overflows.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    const char16_t* digits = pos;
    for (; pos != last && is_digit(*pos); ++pos) {
        // Testing before multiplying keeps the product far inside 64 bits. Further digits are
        // still passed over, so the returned position lies after the whole number.
        if (magnitude < limit)
            magnitude = magnitude * 10 + (*pos - u'0');
    }
    if (magnitude > limit)
        magnitude = limit;
    // For 99999999999 the magnitude is held at 2147483648. With a minus sign that is exactly
    // INT_MIN; without one it is lowered to INT_MAX.
    long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        value = INT_MAX;
    // Text without digits sets out to 0 and returns null, while empty text leaves out alone, so
    // check the result before using out.
    out = static_cast<int>(value);
    return pos == digits ? nullptr : pos;
}

const char16_t* parse_double(const char16_t* first, const char16_t* last, double& out) {
    bool negative = false;
    const char16_t* pos = skip_to_number(first, last, negative);
    if (!pos)
        return nullptr;
    bool any_digit = false;
    double value = 0.0;
    for (; pos != last && is_digit(*pos); ++pos) {
        value = value * 10.0 + (*pos - u'0');
        any_digit = true;
    }
    // Digits may stand on either side of the point: ".5" and "5." are numbers, while "." alone is
    // not.
    if (pos != last && *pos == u'.') {
        double weight = 0.1;
        for (++pos; pos != last && is_digit(*pos); ++pos) {
            value += (*pos - u'0') * weight;
            weight *= 0.1;
            any_digit = true;
        }
    }
    // An exponent mark must be followed by a number, so "3e" fails as a whole and leaves out
    // unchanged. "1.5e3" gives 1.5 times 1000, which is 1500.
    if (pos != last && (*pos == u'e' || *pos == u'E')) {
        int exponent = 0;
        pos = parse_int(pos + 1, last, exponent);
        if (!pos)
            return nullptr;
        value = scale_pow10(value, exponent);
    }
    out = negative ? -value : value;
    return any_digit ? pos : nullptr;
}

const char16_t* text_to_int(int& out, const char16_t* first, const char16_t* last) {
    return parse_int(first, last, out);
}

const char16_t* text_to_double(double& out, const char16_t* first, const char16_t* last) {
    return parse_double(first, last, out);
}

// Text after the number is ignored: "12abc" gives 12 and true.
bool to_int(const std::u16string& text, int& out) {
    return parse_int(text.data(), text.data() + text.size(), out) != nullptr;
}

double scale_pow10(double value, int exponent) { return value * std::pow(10.0, exponent); }

double clamp(double x, double lo, double hi) {
    // NaN fails both comparisons and is returned as it is.
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}

IntPoint divide_point(IntPoint point, double scale) {
    const double factor = 1.0 / scale;
    auto scaled = [factor](int v) {
        double r = std::trunc(v * factor);
        // The test precedes the cast, which is undefined out of range. With a scale of 0 the
        // factor is infinite: 5 gives INT_MAX, -5 gives INT_MIN, and 0 gives NaN and so 0.
        // Ordinary results are cut toward zero, so -7 at scale 2 gives -3.
        if (!(r >= INT_MIN && r <= INT_MAX))  // also NaN
            return r > 0 ? INT_MAX : (r < 0 ? INT_MIN : 0);
        return static_cast<int>(r);
    };
    return {scaled(point.x), scaled(point.y)};
}
