#include "framework/skin/layout.h"

#include <algorithm>
#include <array>

#include "framework/skin/element.h"
#include "framework/skin/element_axis.h"
#include "framework/skin/listeners.h"

namespace {

// The index of a keyword is the numeric value of its AnchorMode, so both orders must change
// together.
constexpr std::array<std::u16string_view, 8> ANCHOR_KEYWORDS{
    u"MIN_SIDE", u"BOTH_SIDE",        u"MAX_SIDE",         u"RATIO",
    u"CENTER",   u"MIN_SIDE_NO_SIZE", u"MAX_SIDE_NO_SIZE", u"BOTH_SIDE_NO_SIZE",
};

void measure_axis(Measure& pair, const Element& parent, const ElementAxis& axis) {
    const std::int32_t design = parent.design_size.*axis.coordinate;
    pair.preferred = std::max(pair.preferred, design);
    pair.minimum = std::max(pair.minimum, design);
    for (const std::unique_ptr<Element>& held : parent.children) {
        Element& child = *held;
        const Measure m = (child.*axis.measured)();
        const std::int32_t c = anchor_contribution(child.*axis.anchor, child.border_min.*axis.coordinate, m.preferred,
                                                   child.border_max.*axis.coordinate);
        pair.preferred = std::max(pair.preferred, c);
        pair.minimum = std::max(pair.minimum, c + m.minimum - m.preferred);
    }
}

void layout_axis(const Element& parent, const ElementAxis& axis) {
    for (const std::unique_ptr<Element>& child : parent.children)
        axis.place_in_slot(*child, axis.position_of(parent), axis.measure_of(*child).preferred, axis.extent_of(parent));
}

}  // namespace

std::optional<AnchorMode> parse_anchor_mode(std::u16string_view text) {
    for (std::size_t i = 0; i < ANCHOR_KEYWORDS.size(); ++i)
        if (text == ANCHOR_KEYWORDS[i])
            return static_cast<AnchorMode>(i);
    return std::nullopt;
}

std::u16string_view anchor_keyword(AnchorMode mode) {
    // A negative mode becomes a huge index here and so also yields the empty view.
    const auto i = static_cast<std::size_t>(mode);
    return i < ANCHOR_KEYWORDS.size() ? ANCHOR_KEYWORDS[i] : std::u16string_view();
}

// With a = 10, b = 20, m = 95 and p = 100, MIN_SIDE gives 90, MAX_SIDE 80, CENTER and RATIO 70.
// BOTH_SIDE gives 70 whatever m is, and the one-sided NO_SIZE modes keep 95.
std::int32_t anchor_extent(AnchorMode mode, std::int32_t a, std::int32_t m, std::int32_t b, std::int32_t p) {
    std::int32_t size = 0;
    switch (mode) {
    case AnchorMode::MIN_SIDE: size = std::min(m, p - a); break;
    case AnchorMode::MAX_SIDE: size = std::min(m, p - b); break;
    case AnchorMode::RATIO:
    case AnchorMode::CENTER: size = std::min(m, p - a - b); break;
    case AnchorMode::MIN_SIDE_NO_SIZE:
    case AnchorMode::MAX_SIDE_NO_SIZE: size = m; break;
    case AnchorMode::BOTH_SIDE:
    case AnchorMode::BOTH_SIDE_NO_SIZE:
    default: size = p - a - b; break;
    }
    // A parent smaller than the borders would give a negative size: p = 20 with borders 10 and 20
    // makes -10.
    return std::max(size, 0);
}

// With a = 10, size = 30, b = 20 and p = 100, MAX_SIDE gives 50 and CENTER 10 + 40 / 2 = 30. RATIO
// sits at a, like MIN_SIDE.
std::int32_t anchor_offset(AnchorMode mode, std::int32_t a, std::int32_t size, std::int32_t b, std::int32_t p) {
    switch (mode) {
    case AnchorMode::MAX_SIDE:
    case AnchorMode::MAX_SIDE_NO_SIZE: return std::max(0, p - size - b);
    case AnchorMode::CENTER: return a + std::max(0, (p - a - size - b) / 2);
    default: return a;
    }
}

std::int32_t anchor_contribution(AnchorMode mode, std::int32_t a, std::int32_t m, std::int32_t b) {
    return is_no_size(mode) ? 0 : a + m + b;
}

Measure Element::measured_horizontal() {
    // A preferred size of -1 marks an axis not measured yet. It is zeroed first because
    // measure_axis only raises the values it is given.
    if (horizontal.preferred == -1) {
        horizontal = {0, 0};
        measure_horizontal(horizontal);
    }
    return horizontal;
}

Measure Element::measured_vertical() {
    if (vertical.preferred == -1) {
        vertical = {0, 0};
        measure_vertical(vertical);
    }
    return vertical;
}

void Element::measure_horizontal(Measure& pair) { measure_axis(pair, *this, HORIZONTAL_AXIS); }

void Element::measure_vertical(Measure& pair) { measure_axis(pair, *this, VERTICAL_AXIS); }

void Element::layout_horizontal() { layout_axis(*this, HORIZONTAL_AXIS); }

void Element::layout_vertical() { layout_axis(*this, VERTICAL_AXIS); }

void Element::set_horizontal(std::int32_t new_x, std::int32_t new_width) {
    if (new_x == x && new_width == width && !layout_pending)
        return;
    x = new_x;
    width = new_width;
    // Makes the following set_vertical run even if y and height are unchanged, so the children's
    // vertical layout is redone for the new width.
    layout_pending = true;
    vertical = Measure{};  // a new width can change the height needed, as with wrapped text
    dirty = true;
    // The listener sees the new width while the children still have their old places.
    if (listener != nullptr)
        listener->on_horizontal_changed(this, width);
    layout_horizontal();
}

void Element::set_vertical(std::int32_t new_y, std::int32_t new_height) {
    if (new_y == y && new_height == height && !layout_pending)
        return;
    y = new_y;
    height = new_height;
    // Calling this before set_horizontal would clear the flag early, and an unchanged x and width
    // would then skip the horizontal pass.
    layout_pending = false;
    dirty = true;
    if (listener != nullptr)
        listener->on_vertical_changed(this, height);
    layout_vertical();
}

void Element::set_border_min(Point p) {
    if (p == border_min)
        return;
    border_min = p;
    invalidate_chain();
}

void Element::set_design_size(Point p) {
    // An unchanged size returns here, so the cached measures are kept.
    if (p == design_size)
        return;
    design_size = p;
    invalidate_chain();
}
