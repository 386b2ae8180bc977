#pragma once
// The element of skin type "progress": its "#line" child sized to a fraction of its own size on
// both axes; the other children are placed as usual.
#include "framework/skin/element.h"

struct ElementAxis;

class ProgressElement : public Element {
public:
    void load(const Properties& properties, SkinNode node) override;
    void layout_horizontal() override;
    void layout_vertical() override;

    // Clamped to [0, 1], NaN counting as 0; a new value makes the layout pending.
    void set_fraction(double value);

    double fraction = 0.0;
    Element* line = nullptr;  // not owned; the descendant "#line"

private:
    void layout_axis(const ElementAxis& axis);
};
