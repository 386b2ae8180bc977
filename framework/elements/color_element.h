#pragma once
// The element of skin type "color": its rectangle filled with one opaque color.
#include "framework/graphics/color.h"
#include "framework/skin/element.h"

// Fills the rectangle, cut to the surface's clip, with the color's 5-6-5 pixel; alpha is ignored.
void fill_color(RenderSurface& surface, Point position, Point size, Rgba color);

class ColorElement : public Element {
public:
    void load(const Properties& properties, SkinNode node) override;
    // The children are laid out and take input but are not drawn.
    void paint(RenderSurface& surface, Point offset) override;

    Rgba color{0, 0, 0, 255};
};
