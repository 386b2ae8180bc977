#pragma once
// The text engine behind the font objects: faces resolved by fontconfig, glyphs rendered by
// FreeType with grey-level antialiasing, laid out on whole-pixel advances as the phone's GDI
// does (no kerning), and blended into 5-6-5 bitmaps.
#include <memory>
#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

class GdiFont {
public:
    // Null when no face can be found or opened.
    static std::shared_ptr<GdiFont> create(const LOGFONTW& request);
    // The font of a device context that has none selected.
    static std::shared_ptr<GdiFont> stock();
    // How many faces of font files the process has opened (each is opened once).
    static std::size_t face_files_opened();

    virtual ~GdiFont() = default;
    const TEXTMETRICW& metrics() const { return metrics_; }

    // extents (when given) receives the cumulative width after each code unit; returns the
    // width of the whole text.
    virtual int measure(std::u16string_view text, int* extents) = 0;
    // Draws one line with its cell's top-left at (x, y), cut to the clip rectangle (which lies
    // inside the bitmap).
    virtual void draw(const GdiBitmap& bitmap, const RECT& clip, int x, int y, std::u16string_view text,
                      COLORREF color) = 0;

    // One glyph as draw lays it out; coverage stays valid while the font lives.
    struct GlyphImage {
        int advance;
        int left;  // from the pen position
        int top;   // rows above the baseline
        int width;
        int rows;
        const std::uint8_t* coverage;  // width * rows, 0 to 255
    };
    virtual GlyphImage glyph_image(char32_t c) = 0;

protected:
    TEXTMETRICW metrics_{};
};

// Fills the span [x0, x1) of row y with the color at a coverage of 0 to 255.
void blend_span_565(const GdiBitmap& bitmap, const RECT& clip, int y, int x0, int x1, std::uint16_t color,
                    int coverage);
