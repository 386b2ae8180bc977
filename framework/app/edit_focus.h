#pragma once
// The element that owns the native edit box, as the window host sees it: where the box goes,
// what it shows and in which colors and font, and where its text goes after each change. The
// edit element implements it; the host holds it without owning it.
#include <string>

#include "framework/graphics/color.h"
#include "framework/graphics/font.h"
#include "framework/graphics/geometry.h"

class EditFocus {
public:
    virtual ~EditFocus() = default;

    // Position and size in the main window's client area.
    virtual Point edit_position() const = 0;
    virtual Point edit_size() const = 0;
    virtual std::u16string edit_text() const = 0;
    // True gives a box of several lines.
    virtual bool edit_wraps() const = 0;
    virtual Rgba edit_color() const = 0;
    virtual Rgba edit_background_color() const = 0;
    virtual FontHandle edit_font() const = 0;
    // The box's text after a change, with line feeds only.
    virtual void take_edit_text(const std::u16string& text) = 0;
};
