#pragma once
// The element of skin type "text": one font, one color, aligned in its rectangle, on one line or
// wrapped, optionally ending in an ellipsis and optionally growing the element to its text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/font.h"
#include "framework/graphics/word_wrap.h"
#include "framework/skin/element.h"

enum class HAlign : std::int32_t { LEFT = 0, CENTER = 1, RIGHT = 2, JUSTIFY = 3 };
enum class VAlign : std::int32_t { TOP = 0, VCENTER = 1, BOTTOM = 2 };

// The keyword compared whole and case-sensitively; false (value untouched) when it is not one.
bool parse_halign(std::u16string_view keyword, HAlign& value);
bool parse_valign(std::u16string_view keyword, VAlign& value);

class TextElement : public Element {
public:
    TextElement();
    ~TextElement() override;

    void set_text_by_id(std::u16string_view wanted, const std::u16string& new_text) override;
    void load(const Properties& properties, SkinNode node) override;
    void paint(RenderSurface& surface, Point offset) override;
    void measure_horizontal(Measure& pair) override;
    void measure_vertical(Measure& pair) override;

    // Stored as given, untranslated.
    virtual void set_text(const std::u16string& new_text);
    // Repaints only: the layout does not depend on the color.
    virtual void set_color(Rgba new_color);
    virtual void set_font(const FontHandle& new_font);

    // Empties the text cache; the layout follows when the element grows with its text.
    void invalidate_text();
    // Fills the text cache. Lines are broken at the width of the moment and kept until the text or
    // the font changes.
    void layout_lines();

    std::u16string text;
    std::vector<TextLine> lines;
    std::int32_t text_width = -1;
    std::int32_t line_height = -1;
    FontHandle font;
    Rgba color{0, 0, 0, 255};
    HAlign halign = HAlign::CENTER;
    VAlign valign = VAlign::VCENTER;
    bool grow = false;
    bool grow_min = false;
    bool wrap = false;
    bool ellipsis = false;

private:
    // Measures the text on one line into text_width and line_height.
    void measure_line(std::vector<int>* extents);
};
