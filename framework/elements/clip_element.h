#pragma once
// The element of skin type "clip": its children painted cut to its rectangle.
#include "framework/skin/element.h"

class ClipElement : public Element {
public:
    // The clip in force afterwards is the one before.
    void paint(RenderSurface& surface, Point offset) override;
};
