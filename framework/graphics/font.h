#pragma once
// Font descriptions, the system font object made from one, and the shared handle to it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/types.h"

struct FontDesc {
    FontDesc() = default;
    // Not bold, italic or underlined.
    FontDesc(std::u16string face, std::int32_t size, std::int32_t scale);
    // The skin's starting value: Tahoma 12 points.
    explicit FontDesc(std::int32_t scale);

    std::int32_t size = 0;   // points; 0 means no font
    std::int32_t scale = 1;  // multiplier of the size
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::u16string face;
};

// Reads "size bold italic underline face": four decimal numbers, then the face name as the rest
// of the text after the blanks. Fields read before a failure keep their new values.
bool parse_font_desc(FontDesc& desc, const char16_t* begin, const char16_t* end);

// The character height (lfHeight) of a font of n = size * scale points.
std::int32_t font_height_for(std::int32_t n);

// One system font with the metrics read when it was made.
class FontRep {
public:
    explicit FontRep(const FontDesc& desc);
    ~FontRep();
    FontRep(const FontRep&) = delete;
    FontRep& operator=(const FontRep&) = delete;

    HFONT font = 0;  // 0 when size is 0 or creation failed
    FontDesc desc;
    std::int32_t descent = 0;
    std::int32_t height = 0;
    std::int32_t internal_leading = 0;
};

// A shared reference to a FontRep; the last release deletes it and its system font. Counts
// change atomically.
class FontHandle : public std::shared_ptr<FontRep> {
public:
    // Shares the empty font.
    FontHandle();
    // A new font with a count of 1.
    explicit FontHandle(const FontDesc& desc);
};

FontHandle make_font(const FontDesc& desc);

// The font without a system font (face "Empty", size 0) shared by default handles, and the
// default of the elements' "font" attribute (a second handle to it). Both live until exit.
const FontHandle& empty_font();
const FontHandle& font_attribute_default();

// The device context fonts are selected into for measuring (a context with no bitmap, like the
// screen's for this purpose); it lives until exit.
HDC font_measure_dc();
