#include "framework/graphics/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "framework/graphics/text.h"
#include "platform/gdi/gdi.h"

namespace {

// Hands over a begin and end pointer, so the length comes from the view and not from a terminator.
bool parse(FontDesc& desc, std::u16string_view text) {
    return parse_font_desc(desc, text.data(), text.data() + text.size());
}

TEST(Font, ParsesTheTextForm) {
    struct Case {
        const char16_t* text;
        int scale;
        bool ok;
        FontDesc want;  // the whole desc afterwards
    };
    // The arguments follow the constructor and then the flags, while the text form has the order
    // size, bold, italic, underline, face. Scale is not part of the text. Spaces before the face
    // are skipped, those inside it are kept.
    const auto desc = [](const char16_t* face, int size, int scale, int bold, int italic, int underline) {
        FontDesc d(face, size, scale);
        d.bold = static_cast<std::uint8_t>(bold);
        d.italic = static_cast<std::uint8_t>(italic);
        d.underline = static_cast<std::uint8_t>(underline);
        return d;
    };
    const Case cases[] = {
        {u"9 1 0 0 Tahoma", 1, true, desc(u"Tahoma", 9, 1, 1, 0, 0)},
        {u"12 0 0 1   Courier New", 1, true, desc(u"Courier New", 12, 1, 0, 0, 1)},
        // A missing number fails; what was read stays (any number but 0 is set), the rest
        // keeps the starting value.
        {u"14 5 0", 2, false, desc(u"Tahoma", 14, 2, 1, 0, 0)},
        {u"8 0 1 0", 1, true, desc(u"", 8, 1, 0, 1, 0)},
        {u"x 1 1 1 Face", 1, false, desc(u"Tahoma", 12, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // The last case fails on its first number, so its expected values are the starting ones:
        // Tahoma, size 12, no flags.
        FontDesc d(c.scale);
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(parse(d, c.text), c.ok);
        EXPECT_EQ(d.size, c.want.size);
        EXPECT_EQ(d.scale, c.want.scale);
        EXPECT_EQ(d.bold, c.want.bold);
        EXPECT_EQ(d.italic, c.want.italic);
        EXPECT_EQ(d.underline, c.want.underline);
        EXPECT_EQ(d.face, c.want.face);
    }
}

TEST(Font, PointToHeightRule) {
    // Heights are close to n * 4 / 3, but neither plain rounding nor plain truncation fits every
    // row: 2 (2.67) gives 3, while 20 (26.67) gives 26. Negative sizes mirror positive ones.
    const std::pair<int, int> cases[] = {{0, 0},
                                         {1, 1},
                                         {2, 3},
                                         {9, 12},
                                         {18, 24},
                                         {19, 25},
                                         {20, 26},
                                         {24, 32},
                                         {-3, -4},
                                         {100, 133},
                                         // saturated rather than overflowing
                                         {INT32_MAX, INT32_MAX},
                                         {-INT32_MAX, -INT32_MAX}};
    for (auto [n, height] : cases) {
        EXPECT_EQ(font_height_for(n), height) << n;
    }
}

TEST(Font, HandlesShareAndTheEmptyFontHasNoSystemFont) {
    const FontHandle none;
    EXPECT_EQ(none, empty_font());
    EXPECT_EQ(font_attribute_default(), empty_font());
    EXPECT_EQ(none->font, 0u);
    EXPECT_EQ(none->desc.face, u"Empty");
    EXPECT_EQ(none->height, 0);
    // Size 0 also yields no system font, although a face is named.
    EXPECT_EQ(make_font(FontDesc(u"Tahoma", 0, 1))->font, 0u);

    FontHandle a = make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1));
    EXPECT_EQ(a.use_count(), 1);
    FontHandle b = a;
    EXPECT_EQ(a.use_count(), 2);
    // Assigning a handle to itself must leave the count as it was; a release without a matching
    // new reference would show here as 1.
    b = b;
    EXPECT_EQ(a.use_count(), 2);
    // The default handle refers to the shared empty font, so b gives up its share of a's font.
    b = FontHandle();
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_NE(a->font, 0u);
    EXPECT_EQ(a->height, 20);  // 15 points: lfHeight -20
    EXPECT_EQ(a->descent, 5);
    EXPECT_EQ(a->internal_leading, 0);
}

TEST(Font, MeasuresWithCumulativeExtents) {
    const FontHandle font = make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1));  // 10 px a code unit
    std::vector<int> extents;
    EXPECT_EQ(measure_text(font, u"abc d", &extents), (Point{50, 20}));
    // Each entry is the width up to and including that code unit, so the last one equals the total
    // width.
    EXPECT_EQ(extents, (std::vector<int>{10, 20, 30, 40, 50}));
    std::vector<int> untouched{7};
    // Empty text still has the height of a line but leaves the vector alone, so a caller must not
    // take old entries for a result.
    EXPECT_EQ(measure_text(font, u"", &untouched), (Point{0, 20}));
    EXPECT_EQ(untouched, std::vector<int>{7});
    EXPECT_EQ(measure_text(font, u"xy", nullptr), (Point{20, 20}));
}

// The rectangle of pixels that differ from the background, or an empty one.
struct Box {
    // The start values lie beyond every coordinate, so the first changed pixel sets all four
    // sides. Right and bottom are exclusive; a right of -1 afterwards means that nothing changed.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box changed(const RenderSurface& s, std::uint16_t background) {
    Box box;
    for (int y = 0; y < s.target->height; ++y) {
        for (int x = 0; x < s.target->width; ++x) {
            // Compares all 16 bits, so a pixel that gained only the mark bit counts as changed.
            if (s.target->row(y)[x] != background) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box;
}

TEST(Text, DrawsMarkedGlyphsInTheBox) {
    const FontHandle font = make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1));
    RenderSurface s({100, 40});
    const std::uint16_t blue = pixel_565(0, 0, 255);
    s.fill({0, 0}, {100, 40}, SolidFillOp(blue));
    draw_text(font, s, Rgba{255, 255, 255, 255}, u"ab", {10, 5}, {60, 30}, TEXT_RIGHT, TEXT_BOTTOM, false);
    // Right and bottom: the two 10-pixel cells end at x 70 and y 35; each box is 9 wide.
    const Box box = changed(s, blue);
    EXPECT_EQ(box.left, 50);
    EXPECT_EQ(box.right, 69);
    EXPECT_EQ(box.top, 15);
    EXPECT_EQ(box.bottom, 35);
    // Column 55 is inside "a", which covers 50 to 58; column 59 is the blank last column of its
    // cell.
    EXPECT_EQ(s.target->row(20)[55], 0xFFFF);  // white with the mark bit already set
    EXPECT_EQ(s.target->row(20)[59], blue);    // the gap between the glyphs

    RenderSurface black({100, 40});
    black.fill({0, 0}, {100, 40}, SolidFillOp(0));
    draw_text(font, black, Rgba{255, 0, 0, 255}, u"a", {0, 0}, {100, 40}, TEXT_LEFT, TEXT_TOP, false);
    // Pure red has no green bits, so the added mark is visible here, where white hides it.
    EXPECT_EQ(black.target->row(0)[0], 0xF800 | DRAWN_BIT);
    EXPECT_EQ(black.target->row(0)[9], 0);
}

TEST(Text, WhiteOnWhiteMarksNothing) {
    const FontHandle font = make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1));
    RenderSurface s({60, 20});
    // Green 251 becomes 62 in six bits, which is 63 without its lowest bit, so the text colour
    // equals this background. A pixel that would not change its colour must not be marked either.
    const std::uint16_t white = pixel_565(255, 255, 255) & ~DRAWN_BIT;
    s.fill({0, 0}, {60, 20}, SolidFillOp(white));
    draw_text(font, s, Rgba{255, 251, 255, 255}, u"abc", {0, 0}, {60, 20}, TEXT_CENTER, TEXT_VCENTER, false);
    EXPECT_EQ(changed(s, white).right, -1);
}

TEST(Text, OnlyPixelsInsideTheBitmapAndTheClipChange) {
    const FontHandle font = make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1));
    RenderSurface s({40, 20});
    s.fill({0, 0}, {40, 20}, SolidFillOp(0));
    {
        ClipScope clip(s, {0, 0}, {15, 20});
        draw_text(font, s, Rgba{255, 255, 255, 255}, u"abcd", {-10, 0}, {60, 20}, TEXT_LEFT, TEXT_TOP, false);
    }
    // The box starts 10 pixels left of the bitmap: "a" is cut away, "b" lands at 0..8, "c" is
    // cut by the clip at 15.
    const Box box = changed(s, 0);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 15);
    // Column 9 is the gap after "b", and "c" starts at 10.
    EXPECT_EQ(s.target->row(5)[9], 0);
    EXPECT_EQ(s.target->row(5)[10], 0xFFFF);
}

TEST(Text, EllipsisShortensTheLine) {
    const FontHandle font = make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1));
    RenderSurface s({100, 20});
    s.fill({0, 0}, {100, 20}, SolidFillOp(0));
    // Eight units do not fit 65 pixels: three letters and "..." (60 pixels) do.
    draw_text(font, s, Rgba{255, 255, 255, 255}, u"abcdefgh", {0, 0}, {65, 20}, TEXT_LEFT, TEXT_TOP, true);
    // The sixth cell covers columns 50 to 59 and its glyph leaves the last one blank, so the
    // exclusive right side is 59.
    EXPECT_EQ(changed(s, 0).right, 59);
}

TEST(Text, ScratchIsReplacedByBoxesThatDoNotFit) {
    const FontHandle font = make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1));
    RenderSurface s({200, 100});
    // The scratch bitmap outlives each draw, so these steps depend on their order. A box larger
    // than it in either direction replaces it with one of exactly the box's size: 50 x 40 is
    // narrower than 100 x 20 but taller. A box of 30 x 10 fits, so the larger bitmap stays.
    const auto size_after = [&](Point box) {
        draw_text(font, s, Rgba{}, u"x", {0, 0}, box, TEXT_LEFT, TEXT_TOP, false);
        return Point{text_scratch()->width, text_scratch()->height};
    };
    EXPECT_EQ(size_after({2000, 1}), (Point{2000, 1}));  // nothing else is that wide
    EXPECT_EQ(size_after({100, 20}), (Point{100, 20}));
    EXPECT_EQ(size_after({50, 40}), (Point{50, 40}));
    EXPECT_EQ(size_after({100, 20}), (Point{100, 20}));
    EXPECT_EQ(size_after({30, 10}), (Point{100, 20}));
}

TEST(Text, RealFontRendersInsideItsBoxInItsColor) {
    const FontHandle font = make_font(FontDesc(u"Tahoma", 10, 2));
    ASSERT_NE(font->font, 0u);
    EXPECT_GT(font->height, 20);
    EXPECT_GT(font->descent, 0);
    EXPECT_GE(font->internal_leading, 0);
    RenderSurface s({200, 60});
    s.fill({0, 0}, {200, 60}, SolidFillOp(0));
    draw_text(font, s, Rgba{0, 255, 0, 255}, u"Hello, world", {20, 10}, {160, 40}, TEXT_CENTER, TEXT_VCENTER, false);
    const Box box = changed(s, 0);
    ASSERT_GT(box.right, box.left);
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.right, 180);
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 50);
    int solid = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            const std::uint16_t p = s.target->row(y)[x];
            // The mask selects the red and blue bits; partly covered edge pixels may be a darker
            // green but may hold no other colour.
            ASSERT_EQ(p & 0xF81F, 0) << "only green may show";
            // Counts full green, so that a text made only of faint pixels does not pass.
            solid += p == (0x07E0 | DRAWN_BIT) ? 1 : 0;
        }
    }
    EXPECT_GT(solid, 20);
    // Wider text measures wider, and the extents grow code unit by code unit.
    std::vector<int> extents;
    const Point size = measure_text(font, u"iiWW", &extents);
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_LT(extents[0], extents[1]);
    // The difference of two neighbouring extents is the width of one letter, here the second "i"
    // against the second "W".
    EXPECT_LT(extents[1] - extents[0], extents[3] - extents[2]);
    EXPECT_EQ(size.x, extents[3]);
}

}  // namespace
