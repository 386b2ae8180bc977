#pragma once
// One axis of an element as the axis-generic layouts (anchors, tables, the progress bar) read it:
// position, extent, anchoring, borders, measure and placement, for x or for y.
#include <cstdint>

#include "framework/skin/element.h"

struct ElementAxis {
    AnchorMode Element::*anchor;
    std::int32_t Point::*coordinate;
    std::int32_t Element::*position;
    std::int32_t Element::*extent;
    Measure (Element::*measured)();
    void (Element::*place)(std::int32_t, std::int32_t);

    AnchorMode anchor_of(const Element& e) const { return e.*anchor; }
    std::int32_t border_min(const Element& e) const { return e.border_min.*coordinate; }
    std::int32_t border_max(const Element& e) const { return e.border_max.*coordinate; }
    std::int32_t borders(const Element& e) const { return border_min(e) + border_max(e); }
    std::int32_t position_of(const Element& e) const { return e.*position; }
    std::int32_t extent_of(const Element& e) const { return e.*extent; }
    std::int32_t design_of(const Element& e) const { return e.design_size.*coordinate; }
    Measure measure_of(Element& e) const { return (e.*measured)(); }
    void place_at(Element& e, std::int32_t at, std::int32_t size) const { (e.*place)(at, size); }
    // Places a child of the given size by its anchor inside a slot of the parent axis that starts
    // at slot_start and is slot_size long.
    void place_in_slot(Element& child, std::int32_t slot_start, std::int32_t size, std::int32_t slot_size) const {
        const AnchorMode mode = anchor_of(child);
        const std::int32_t a = border_min(child);
        const std::int32_t b = border_max(child);
        const std::int32_t placed = anchor_extent(mode, a, size, b, slot_size);
        place_at(child, slot_start + anchor_offset(mode, a, placed, b, slot_size), placed);
    }
};

inline constexpr ElementAxis HORIZONTAL_AXIS{
    &Element::anchor_x,      &Point::x, &Element::x, &Element::width, &Element::measured_horizontal,
    &Element::set_horizontal};
inline constexpr ElementAxis VERTICAL_AXIS{
    &Element::anchor_y, &Point::y, &Element::y, &Element::height, &Element::measured_vertical, &Element::set_vertical};

// The anchor modes whose child adds nothing to its parent's preferred size.
inline bool is_no_size(AnchorMode mode) {
    return mode == AnchorMode::MIN_SIDE_NO_SIZE || mode == AnchorMode::MAX_SIDE_NO_SIZE ||
           mode == AnchorMode::BOTH_SIDE_NO_SIZE;
}
