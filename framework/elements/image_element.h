#pragma once
// The element of skin type "image": a picture drawn as a nine-patch into the element's rectangle,
// through a mask, at a translucency level, or copied.
#include <memory>

#include "framework/graphics/picture.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/skin/element.h"

class ImageElement : public Element {
public:
    ImageElement();
    ~ImageElement() override;

    // "src"; "mask" of the same bitmap size gives a MaskOp, else "alpha" an AlphaOp.
    void load(const Properties& properties, SkinNode node) override;
    // Through op, or a plain copy (the key color too) without one; children are not drawn.
    void paint(RenderSurface& surface, Point offset) override;
    void measure_horizontal(Measure& pair) override;
    void measure_vertical(Measure& pair) override;

    // Relayout with grow, else a repaint; nothing for an equal picture. op stays.
    void set_picture(const Picture& picture);

    Picture src;
    Picture mask;
    std::unique_ptr<BlendOp565> op;  // null: plain copy
    bool grow = false;

private:
    // With grow, both measures become at least the picture's nominal size along the axis.
    void grow_to_picture(Measure& pair, std::int32_t Point::*axis) const;
};
