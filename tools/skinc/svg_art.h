#pragma once
// Skin art drawn from SVG with librsvg at the drawing's own size, one art pixel a design unit,
// and the two pictures that draw it with soft edges.
#include <string>

#include "png_art.h"

// The drawing as straight RGBA; false with the reason when librsvg cannot draw it or its size
// is not a whole number of pixels from 1 to MAX_ART_SIDE a side.
bool render_svg(const std::string& svg, RgbaImage& image, std::string& error);

// The keyed copy of a drawing has hard edges. For smooth ones a picture is drawn through a
// mask: Coverage is the drawing's alpha as opaque grey (white where opaque), Colors its colors
// made opaque, so that no edge pixel turns into the transparent key.
enum class Edge { Coverage, Colors };
// The picture is made by librsvg's colour matrix filter over the drawing, as an SVG author
// would write it.
bool render_edge(const RgbaImage& drawing, Edge edge, RgbaImage& image, std::string& error);
