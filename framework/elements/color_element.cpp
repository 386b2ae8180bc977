/*
 * Turns the skin's color into a solid fill operation and applies it to the element's whole
 * rectangle.
 */
#include "framework/elements/color_element.h"

#include "framework/graphics/pixel_ops.h"
#include "framework/skin/properties.h"

void fill_color(RenderSurface& surface, Point position, Point size, Rgba color) {
    // The inner call takes one argument, so it picks the overload that yields the pixel, not this
    // function.
    surface.fill(position, size, SolidFillOp(fill_color(color)));
}

void ColorElement::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    color = properties.color_attribute(node, u"color", Rgba{0, 0, 0, 255});
}

void ColorElement::paint(RenderSurface& surface, Point offset) { fill_color(surface, offset, {width, height}, color); }
