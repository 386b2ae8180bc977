#pragma once
// Number and text conversions shared by every layer. Wide text is UTF-16; narrow text serves
// log lines and a few system calls only.
#include <cstddef>
#include <string>
#include <string_view>

struct IntPoint {
    int x = 0;
    int y = 0;
    bool operator==(const IntPoint&) const = default;
};

// {pointer, length} of zero-terminated texts.
std::string_view narrow_view(const char* text);
std::u16string_view wide_view(const char16_t* text);

// Number to text.
std::string format_int(int value);        // as "%d"
std::string format_double(double value);  // as "%f"
std::u16string& append_int(std::u16string& text, int value);
std::string& append_int_narrow(std::string& text, int value);
std::string& append_point(std::string& text, IntPoint point);

// Building text.
std::u16string& append_wstring(std::u16string& text, const std::u16string& more);
std::u16string& append_wtext(std::u16string& text, const char16_t* more);
std::u16string& append_text(std::u16string& text, const char* more);
std::string& append_text_narrow(std::string& text, const char* more);
void assign_range(std::string& text, const char* first, const char* last);
void assign_wrange(std::u16string& text, const char16_t* first, const char16_t* last);
const char* widen_range(std::u16string& text, const char* first, const char* last);
// One character per byte: bytes 0x80 to 0xFF become U+0080 to U+00FF (Latin-1).
void widen_chars(const char* bytes, std::size_t count, std::u16string& text);
bool widen_into(const std::string& narrow, std::u16string& wide);
std::u16string to_lower(const std::u16string& text);
// The same, lowering the text given in place.
std::u16string to_lower(std::u16string&& text);
std::u16string to_upper(const std::u16string& text);

// Text to number over ranges [first, last) of wide characters; each returns the position after
// the number, or nullptr when there is none.
bool is_space(char16_t ch);
bool is_digit(char16_t ch);  // '0' to '9' only
const char16_t* skip_spaces(const char16_t* first, const char16_t* last);
// Values beyond the int range saturate at INT_MIN / INT_MAX.
const char16_t* parse_int(const char16_t* first, const char16_t* last, int& out);
const char16_t* parse_double(const char16_t* first, const char16_t* last, double& out);
const char16_t* text_to_int(int& out, const char16_t* first, const char16_t* last);
const char16_t* text_to_double(double& out, const char16_t* first, const char16_t* last);
bool to_int(const std::u16string& text, int& out);
double scale_pow10(double value, int exponent);

// Numeric utilities.
double clamp(double x, double lo, double hi);
IntPoint divide_point(IntPoint point, double scale);
