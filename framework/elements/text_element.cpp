/*
 * Loads, measures, wraps and draws one text in one font. The lines, text_width and line_height
 * form a cache: changes to text or font empty it through invalidate_text, and measuring or
 * painting fills it again through layout_lines. A growing element feeds the measured size back
 * into its layout, so its text changes lead to a new layout, while a fixed one just repaints.
 */
#include "framework/elements/text_element.h"

#include <array>

#include "framework/graphics/text.h"
#include "framework/skin/properties.h"

namespace {

// The index of a keyword is cast to the enum, so the order must match the values of HAlign, and
// the next array those of VAlign.
constexpr std::array<std::u16string_view, 4> HALIGN_KEYWORDS{u"LEFT", u"CENTER", u"RIGHT", u"JUSTIFY"};
constexpr std::array<std::u16string_view, 3> VALIGN_KEYWORDS{u"TOP", u"VCENTER", u"BOTTOM"};

template <class Enum, std::size_t N>
bool parse_keyword(const std::array<std::u16string_view, N>& keywords, std::u16string_view keyword, Enum& value) {
    for (std::size_t i = 0; i < N; ++i)
        if (keywords[i] == keyword) {
            value = static_cast<Enum>(i);
            return true;
        }
    return false;
}

// Drawn where a wrapped text runs out of room.
const std::u16string& ellipsis_text() {
    static const std::u16string text(1, u'\u2026');
    return text;
}

}  // namespace

bool parse_halign(std::u16string_view keyword, HAlign& value) { return parse_keyword(HALIGN_KEYWORDS, keyword, value); }

bool parse_valign(std::u16string_view keyword, VAlign& value) { return parse_keyword(VALIGN_KEYWORDS, keyword, value); }

TextElement::TextElement() : font(font_attribute_default()) {}

TextElement::~TextElement() = default;

void TextElement::set_text_by_id(std::u16string_view wanted, const std::u16string& new_text) {
    // A match does not end the search: the base class is asked either way.
    if (wanted == id)
        set_text(new_text);
    Element::set_text_by_id(wanted, new_text);
}

void TextElement::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    text = properties.translate(properties.string_attribute(node, u"text", u""));
    font = properties.font_attribute(node, u"font", font_attribute_default());
    grow = properties.int_attribute(node, u"grow", 0) != 0;
    grow_min = properties.int_attribute(node, u"grow_min", 0) != 0;
    wrap = properties.int_attribute(node, u"wrap", 0) != 0;
    ellipsis = properties.int_attribute(node, u"ellipsis", 0) != 0;
    color = properties.color_attribute(node, u"color", Rgba{0, 0, 0, 255});
    // The parser leaves the value untouched on an unknown keyword, so the default has to be set
    // here, or a second load would keep the alignment of the first.
    if (!parse_halign(properties.string_attribute(node, u"halign", u""), halign))
        halign = HAlign::CENTER;
    if (!parse_valign(properties.string_attribute(node, u"valign", u""), valign))
        valign = VAlign::VCENTER;
    // The fields were assigned directly, not through the setters, so the cache must be emptied by
    // hand.
    invalidate_text();
}

void TextElement::set_text(const std::u16string& new_text) {
    if (new_text == text)
        return;
    text = new_text;
    invalidate_text();
}

void TextElement::set_color(Rgba new_color) {
    if (new_color == color)
        return;
    color = new_color;
    make_dirty();
}

void TextElement::set_font(const FontHandle& new_font) {
    // Fonts are compared by the object behind the handle; two handles to one font count as no
    // change.
    if (new_font.get() == font.get())
        return;
    font = new_font;
    invalidate_text();
}

void TextElement::invalidate_text() {
    // -1 marks a size not measured yet; 0 could be a real width.
    text_width = -1;
    line_height = -1;
    lines.clear();
    if (grow)
        invalidate_layout();
    else
        make_dirty();
}

void TextElement::measure_line(std::vector<int>* extents) {
    const Point size = measure_text(font, text, extents);
    text_width = size.x;
    line_height = size.y;
}

void TextElement::layout_lines() {
    // measure_horizontal can fill the sizes but leaves the lines empty, so the text is then
    // measured again here, this time with the extents that wrapping needs.
    if (!lines.empty() && (text_width != -1 || line_height != -1))
        return;
    std::vector<int> extents;
    measure_line(wrap ? &extents : nullptr);
    // Breaking uses the current width, so the horizontal layout has to come first. Without
    // wrapping even an empty text gives one line and thus one line height.
    if (wrap)
        lines = wrap_lines(text, width, extents, 0);
    else
        lines = {TextLine{0, static_cast<std::int32_t>(text.size())}};
}

void TextElement::measure_horizontal(Measure& pair) {
    Element::measure_horizontal(pair);
    if (!grow)
        return;
    // The width is that of the unbroken text, also when the text wraps.
    if (text_width == -1 && line_height == -1)
        measure_line(nullptr);
    pair.preferred = std::max(pair.preferred, text_width);
    if (grow_min)
        pair.minimum = std::max(pair.minimum, text_width);
}

void TextElement::measure_vertical(Measure& pair) {
    Element::measure_vertical(pair);
    if (!grow)
        return;
    layout_lines();
    // The product is formed in 64 bits and then limited, so a long text cannot overflow the
    // height.
    const std::int64_t total = static_cast<std::int64_t>(lines.size()) * line_height;
    const auto clamped = static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
    pair.preferred = std::max(pair.preferred, clamped);
    if (grow_min)
        pair.minimum = std::max(pair.minimum, clamped);
}

void TextElement::paint(RenderSurface& surface, Point offset) {
    layout_lines();
    const std::int64_t total = static_cast<std::int64_t>(lines.size()) * line_height;
    std::int64_t line_y = offset.y;
    // Text taller than the element sticks out on both sides: two lines of 16 in a height of 20
    // start 6 above the top.
    if (valign == VAlign::VCENTER)
        line_y += (height - total) / 2;
    else if (valign == VAlign::BOTTOM)
        line_y += height - total;
    const std::int64_t bottom = static_cast<std::int64_t>(offset.y) + height;
    const int h = static_cast<int>(halign);
    const std::u16string_view all(text);
    for (const TextLine& line : lines) {
        if (line_y >= bottom)
            break;
        // A line that would cross the bottom is replaced by the ellipsis, and painting ends. From
        // the top of a height of 40, lines of 16 start at 0, 16 and 32; the third would end at 48,
        // so it gives way.
        if (wrap && ellipsis && line_y + line_height > bottom) {
            draw_text(font, surface, color, ellipsis_text(), offset, {width, height}, h,
                      static_cast<int>(VAlign::BOTTOM), false);
            return;
        }
        draw_text(font, surface, color,
                  all.substr(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.length)),
                  {offset.x, static_cast<std::int32_t>(line_y)}, {width, line_height}, h, static_cast<int>(VAlign::TOP),
                  ellipsis);
        line_y += line_height;
    }
}
