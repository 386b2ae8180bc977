/*
 * Picks a blend operation while loading and hands it to the picture's draw on each paint. A mask
 * that fits the source takes precedence over alpha, which is then not even read. With grow the
 * picture also feeds the measures, so replacing it can move other elements and needs a layout.
 */
#include "framework/elements/image_element.h"

#include <algorithm>

#include "framework/skin/properties.h"

namespace {

// Compares identity with the shared empty bitmap, not the size.
bool holds_bitmap(const Picture& picture) { return picture.bitmap.get() != empty_bitmap().get(); }

Point bitmap_size(const Picture& picture) {
    return picture.bitmap.get() == nullptr ? Point{} : picture.bitmap.get()->size();
}

}  // namespace

ImageElement::ImageElement() = default;

ImageElement::~ImageElement() = default;

void ImageElement::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    src = properties.picture_attribute(node, u"src", Picture());
    mask = properties.picture_attribute(node, u"mask", Picture());
    if (holds_bitmap(mask) && bitmap_size(src) == bitmap_size(mask)) {
        op = std::make_unique<MaskOp>(mask);
    } else {
        // -1 marks the absence of a level, so a skin that writes -1 out selects no AlphaOp either.
        const std::int32_t alpha = properties.int_attribute(node, u"alpha", -1);
        if (alpha != -1)
            op = std::make_unique<AlphaOp>(alpha);
    }
    grow = properties.int_attribute(node, u"grow", 0) != 0;
}

void ImageElement::paint(RenderSurface& surface, Point offset) {
    if (op)
        src.draw(surface, offset, {width, height}, *op);
    else
        src.draw(surface, offset, {width, height}, CopyOp());
}

void ImageElement::measure_horizontal(Measure& pair) {
    Element::measure_horizontal(pair);
    grow_to_picture(pair, &Point::x);
}

void ImageElement::measure_vertical(Measure& pair) {
    Element::measure_vertical(pair);
    grow_to_picture(pair, &Point::y);
}

void ImageElement::grow_to_picture(Measure& pair, std::int32_t Point::*axis) const {
    if (!grow)
        return;
    // The member pointer picks x or y. With p0.x 4 and p3.x 36 the nominal width is 32: a
    // preferred width of 20 becomes 32, one of 50 stays.
    const std::int32_t nominal = src.p3.*axis - src.p0.*axis;
    pair.preferred = std::max(pair.preferred, nominal);
    pair.minimum = std::max(pair.minimum, nominal);
}

void ImageElement::set_picture(const Picture& picture) {
    if (picture == src)
        return;
    src = picture;
    if (grow)
        invalidate_layout();
    else
        make_dirty();
}
