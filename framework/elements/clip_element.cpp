/*
 * Holds a scoped clip for as long as the base class paints.
 */
#include "framework/elements/clip_element.h"

void ClipElement::paint(RenderSurface& surface, Point offset) {
    const ClipScope clip(surface, offset, {width, height});
    Element::paint(surface, offset);
}
