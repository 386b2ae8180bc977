// Converts arbitrary bytes as UTF-8 and as UTF-16 code units and checks the round trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/utf8.h"

namespace {

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text with every unpaired surrogate replaced by U+FFFD.
std::u16string paired(const std::u16string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_high(text[i]) && i + 1 < text.size() && is_low(text[i + 1])) {
            out += text[i];
            out += text[++i];
        } else {
            out += is_high(text[i]) || is_low(text[i]) ? u'\uFFFD' : text[i];
        }
    }
    return out;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16)
        return 0;
    // As UTF-8: the decoded text is well-formed UTF-16 and survives a round trip unchanged.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string decoded = from_utf8(bytes);
    check(decoded.size() <= bytes.size());
    check(paired(decoded) == decoded);
    const std::string encoded = to_utf8(decoded);
    check(from_utf8(encoded) == decoded);
    check(to_utf8(from_utf8(encoded)) == encoded);
    // As UTF-16 code units: the text comes back with its unpaired surrogates replaced.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    check(from_utf8(to_utf8(units)) == paired(units));
    return 0;
}
