#include "palette.h"

#include <regex>
#include <sstream>

#include "skin_source.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The color of "#rrggbb" at text[at], if the six digits are there.
bool color_at(const std::string& text, std::size_t at, std::array<std::uint8_t, 3>& rgb) {
    if (at + 7 > text.size() || text[at] != '#')
        return false;
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[at + 1 + 2 * i]);
        const int low = hex_digit(text[at + 2 + 2 * i]);
        if (high < 0 || low < 0)
            return false;
        rgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

std::string hex_text(const std::array<std::uint8_t, 3>& rgb) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out = "#";
    for (std::uint8_t c : rgb) {
        out += DIGITS[c >> 4];
        out += DIGITS[c & 15];
    }
    return out;
}

const Recolor* find(const std::array<std::uint8_t, 3>& rgb, const Palette& palette) {
    for (const Recolor& r : palette)
        if (r.from == rgb)
            return &r;
    return nullptr;
}

}  // namespace

Palette parse_palette(const std::string& text) {
    static const std::regex PAIR("^(#[0-9a-fA-F]{6})[ \t]+(#[0-9a-fA-F]{6})([ \t].*)?$");
    static const std::regex REMARK("^([ \t]*|#([ \t].*)?)$");
    Palette palette;
    std::istringstream in(text);
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::smatch pair;
        if (std::regex_match(line, pair, PAIR)) {
            Recolor r;
            color_at(pair[1].str(), 0, r.from);
            color_at(pair[2].str(), 0, r.to);
            palette.push_back(r);
        } else if (!std::regex_match(line, REMARK)) {
            throw SourceError(line_number, "expected a color and what it becomes, \"#rrggbb #rrggbb\", not \"" +
                                               line + "\"");
        }
    }
    return palette;
}

std::string recolor_text(const std::string& text, const Palette& palette) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::array<std::uint8_t, 3> rgb{};
        const Recolor* r = color_at(text, at, rgb) ? find(rgb, palette) : nullptr;
        if (r == nullptr) {
            out += text[at++];
            continue;
        }
        out += hex_text(r->to);
        at += 7;
    }
    return out;
}

std::array<std::uint8_t, 3> recolor(const std::array<std::uint8_t, 3>& rgb, const Palette& palette) {
    const Recolor* r = find(rgb, palette);
    return r != nullptr ? r->to : rgb;
}
