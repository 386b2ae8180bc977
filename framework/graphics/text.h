#pragma once
// Measuring and drawing single lines of text with a font into 5-6-5 surfaces.
#include <string_view>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/font.h"
#include "framework/graphics/geometry.h"

class RenderSurface;
class Surface565;

// Horizontal: 0 left, 1 centre, 2 right, 3 justify (drawn left). Vertical: 0 top, 1 centre,
// 2 bottom.
constexpr int TEXT_LEFT = 0;
constexpr int TEXT_CENTER = 1;
constexpr int TEXT_RIGHT = 2;
constexpr int TEXT_JUSTIFY = 3;
constexpr int TEXT_TOP = 0;
constexpr int TEXT_VCENTER = 1;
constexpr int TEXT_BOTTOM = 2;

// (width of the whole text on one line, the font's height). extents, when given and the text is
// not empty, becomes the cumulative width after each code unit.
Point measure_text(const FontHandle& font, std::u16string_view text, std::vector<int>* extents);

// Draws one line into the box at pos, through a scratch bitmap: every pixel the text changes is
// marked drawn; pixels outside the target's clip are not touched. Returns 0.
int draw_text(const FontHandle& font, RenderSurface& target, Rgba color, std::u16string_view text, Point pos, Point box,
              int halign, int valign, bool ellipsis);

// The scratch bitmap of draw_text, null before the first text is drawn.
const Surface565* text_scratch();
