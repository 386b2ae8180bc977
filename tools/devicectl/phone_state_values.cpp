/*
 * Turns console words into numbers within bounds, parse_bytes leaving the digits before its suffix
 * to parse_number, and keeps the missed call count under the current user's phone key.
 */
#include "tools/devicectl/phone_state_values.h"

#include <charconv>

#include "platform/device_state.h"
#include "platform/registry.h"

bool parse_number(const std::string& text, unsigned long long low, unsigned long long high, unsigned long long& out) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping short of the end rejects "12x"; signs and spaces fail too, and out then keeps its
    // old value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool parse_bytes(const std::string& text, DWORD& out) {
    unsigned long long scale = 1;
    std::string digits = text;
    if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'k'))
        scale = 1024;
    else if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm'))
        scale = 1024 * 1024;
    if (scale != 1)
        digits.pop_back();
    unsigned long long value = 0;
    // "64M" gives 64 * 1048576 = 67108864, while "4096M" is one past the limit. The digits are
    // capped first, so the product cannot overflow 64 bits.
    if (!parse_number(digits, 0, 0xFFFFFFFFull, value) || value * scale > 0xFFFFFFFFull)
        return false;
    out = static_cast<DWORD>(value * scale);
    return true;
}

DWORD missed_calls() {
    DWORD count = 0;
    state_get_dword(HKEY_CURRENT_USER, PHONE_KEY, u"Missed Call Count", count);
    return count;
}

bool set_missed_calls(DWORD count) {
    return state_set_dword(HKEY_CURRENT_USER, PHONE_KEY, u"Missed Call Count", count);
}
