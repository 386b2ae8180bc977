#include "framework/elements/progress_element.h"

#include <cmath>

#include "framework/skin/element_axis.h"

void ProgressElement::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    // When this is null or lies deeper than the direct children, layout_axis sizes no child by the
    // fraction.
    line = find_child(u"#line");
}

void ProgressElement::set_fraction(double value) {
    // Every comparison with NaN is false: it would pass a clamp by comparison untouched.
    const double clamped = std::isnan(value) ? 0.0 : value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    if (clamped == fraction)
        return;
    fraction = clamped;
    invalidate_layout();
}

void ProgressElement::layout_horizontal() { layout_axis(HORIZONTAL_AXIS); }

void ProgressElement::layout_vertical() { layout_axis(VERTICAL_AXIS); }

void ProgressElement::layout_axis(const ElementAxis& axis) {
    const std::int32_t own = axis.extent_of(*this);
    const std::int32_t start = axis.position_of(*this);
    for (const std::unique_ptr<Element>& child : children) {
        std::int32_t size = axis.measure_of(*child).preferred;
        if (child.get() == line) {
            const std::int32_t borders = is_no_size(axis.anchor_of(*child)) ? 0 : axis.borders(*child);
            const double d = std::trunc((static_cast<double>(own) - borders) * fraction);
            size = d > 0.0 ? static_cast<std::int32_t>(d) : 0;
        }
        axis.place_in_slot(*child, start, size, own);
    }
}
