// The Gallery form of the test skin painted headless: every pixel checked stands where the
// element's skin placement (design units times 2) and its drawing rule put it.
#include <cmath>
#include <limits>

#include "framework/elements/button_element.h"
#include "framework/elements/clip_element.h"
#include "framework/elements/image_element.h"
#include "framework/elements/progress_element.h"
#include "framework/elements/text_element.h"
#include "tests/elements/gallery_fixture.h"

namespace {

using GalleryPaint = GalleryFixture;

TEST_F(GalleryPaint, TextsSitWhereTheirAlignmentsPutThem) {
    show(u"Gallery");
    paint();
    ASSERT_EQ(get<TextElement>(u"textLT").line_height, LINE);
    struct Case {
        const char16_t* id;
        int column;  // LEFT, CENTER, RIGHT
        int row;     // TOP, VCENTER, BOTTOM
    };
    const Case cases[] = {
        {u"textLT", 0, 0}, {u"textCT", 1, 0}, {u"textRT", 2, 0}, {u"textLC", 0, 1}, {u"textCC", 1, 1},
        {u"textRC", 2, 1}, {u"textLB", 0, 2}, {u"textCB", 1, 2}, {u"textRB", 2, 2},
    };
    // Cells of 80 x 40; "AB" is 16 x 16: left, centred or right; top, centred or bottom.
    for (const Case& c : cases) {
        const int left = 80 * c.column + (80 - 2 * ADVANCE) / 2 * c.column;
        const int top = 40 * c.row + (40 - LINE) / 2 * c.row;
        EXPECT_EQ(find(WHITE, 80 * c.column, 40 * c.row, 80 * c.column + 80, 40 * c.row + 40),
                  (Box{left, top, left + ADVANCE + GLYPH, top + LINE}))
            << "element " << std::string(c.id, c.id + 6);
        EXPECT_EQ(at(left + GLYPH, top + 1), BACKGROUND) << "the gap between the glyphs";
    }
}

TEST_F(GalleryPaint, AOneLineTextTooWideEndsInAnEllipsis) {
    show(u"Gallery");
    paint();
    // 108 pixels at (248, 4): ten letters and three dots, 13 glyphs, fit; the 14th would be cut.
    EXPECT_EQ(find(WHITE, 240, 0, 480, 30), (Box{248, 4, 248 + 12 * ADVANCE + GLYPH, 4 + LINE}));
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(at(248 + k * ADVANCE + 3, 10), WHITE) << "glyph " << k;
}

TEST_F(GalleryPaint, WrappedLinesThatDoNotFitEndInOneEllipsisAtTheBottom) {
    show(u"Gallery");
    auto& text = get<TextElement>(u"wrapped");
    // 120 x 40 at (248, 32): two whole lines at 32 and 48; the third (from 64) would not fit
    // whole, so U+2026 stands in the bottom line box (56 to 72), placed by the alignment.
    struct Case {
        HAlign halign;
        int ellipsis_left;
    };
    const Case cases[] = {{HAlign::LEFT, 248},
                          {HAlign::CENTER, 248 + (120 - ADVANCE) / 2},
                          {HAlign::RIGHT, 248 + 120 - ADVANCE},
                          {HAlign::JUSTIFY, 248}};
    for (const Case& c : cases) {
        text.halign = c.halign;
        paint();
        EXPECT_EQ(text.lines.size(), 5u);
        EXPECT_EQ(find(WHITE, 240, 64, 480, 100), (Box{c.ellipsis_left, 64, c.ellipsis_left + GLYPH, 72}))
            << "halign " << static_cast<int>(c.halign);
    }
    text.halign = HAlign::LEFT;
    paint();
    EXPECT_EQ(find(WHITE, 240, 32, 480, 64), (Box{248, 32, 248 + 8 * ADVANCE + GLYPH, 64}));
    EXPECT_EQ(at(248 + 3, 60), WHITE) << "the ellipsis overlaps the second line's first glyph";
}

TEST_F(GalleryPaint, ATallCentredTextStartsAboveItsElementAndTheClipCutsIt) {
    show(u"Gallery");
    paint();
    // The clip is 80 x 24 at (380, 32); lines of 9, 2 and 9 glyphs, 48 pixels, start 12 above.
    const std::uint16_t yellow = pixel_565(255, 255, 0);
    EXPECT_EQ(find(yellow, 370, 0, 480, 100), (Box{380, 32, 380 + 8 * ADVANCE + GLYPH, 56}));
    EXPECT_EQ(find(yellow, 370, 32, 480, 36).right, 380 + 8 * ADVANCE + GLYPH) << "the first line's last rows";
    EXPECT_EQ(find(yellow, 370, 36, 480, 52).right, 380 + ADVANCE + GLYPH) << "the short second line";
    EXPECT_EQ(find(yellow, 370, 52, 480, 56).right, 380 + 8 * ADVANCE + GLYPH) << "the third line's first rows";
}

TEST_F(GalleryPaint, ColorsFillOpaquelyInTheirExactPixel) {
    show(u"Gallery");
    paint();
    struct Case {
        int left;
        std::uint16_t pixel;
    };
    // At y 128, 40 x 40 each; a color without the attribute is black.
    for (const Case& c : {Case{0, 0xF800}, Case{40, 0x07E0}, Case{80, 0x0907}, Case{120, 0x0000}})
        EXPECT_EQ(find(c.pixel, c.left, 128, c.left + 40, 168), (Box{c.left, 128, c.left + 40, 168}))
            << "color at " << c.left;
}

TEST_F(GalleryPaint, AClipCutsItsChildrenAndRestoresTheClip) {
    show(u"Gallery");
    paint();
    // The clip is 80 x 40 at (180, 128); its blue child is 120 x 60.
    EXPECT_EQ(find(0x001F, 170, 120, 320, 200), (Box{180, 128, 260, 168}));
    EXPECT_EQ(surface.clip_min, (Point{0, 0}));
    EXPECT_EQ(surface.clip_max, (Point{480, 640}));

    // Inside a narrower clip the two cut together, and the narrower one is back afterwards.
    auto& clip = get<ClipElement>(u"clip");
    surface.fill({0, 0}, {480, 640}, SolidFillOp(0));
    surface.set_clip({0, 0}, {200, 150});
    clip.paint_element(surface, {clip.x, clip.y});
    EXPECT_EQ(find(0x001F, 0, 0, 480, 640), (Box{180, 128, 200, 150}));
    EXPECT_EQ(surface.clip_max, (Point{200, 150}));
}

// (d * (32 - m) + s * m) / 32 in each channel.
std::uint16_t mask_mix(std::uint16_t d, std::uint16_t s, int m) {
    const auto mix = [&](int shift, int bits) {
        const int dc = (d >> shift) & bits;
        const int sc = (s >> shift) & bits;
        return ((dc * (32 - m) + sc * m) >> 5) << shift;
    };
    return static_cast<std::uint16_t>(mix(11, 0x1F) | mix(5, 0x3F) | mix(0, 0x1F));
}

TEST_F(GalleryPaint, ImagesDrawThroughTheirOperation) {
    show(u"Gallery");
    paint();
    // 16 x 16 at y 180; each art pixel covers 2 x 2. The art: swatch is opaque red (marked) on
    // the left half and transparent on the right; half is translucent blue, left unmarked; tone
    // is opaque yellow; mask holds 0, 31, 16 and 31 in pairs of art columns.
    const std::uint16_t red = 0xF800 | DRAWN_BIT;
    const std::uint16_t yellow = 0xFFE0 | DRAWN_BIT;
    struct Case {
        const char* what;
        int left;
        std::uint16_t columns[4];  // the pixel in each 4-pixel column band
    };
    const Case cases[] = {
        {"copied: the key too", 0, {red, red, KEY_565, KEY_565}},
        {"alpha 0: the key shows the background", 24, {red, red, BACKGROUND, BACKGROUND}},
        {"alpha 128: source plus half the background",
         48,
         {static_cast<std::uint16_t>(0x001F + ((BACKGROUND & 0xF7DF) >> 1)),
          static_cast<std::uint16_t>(0x001F + ((BACKGROUND & 0xF7DF) >> 1)),
          static_cast<std::uint16_t>(0x001F + ((BACKGROUND & 0xF7DF) >> 1)),
          static_cast<std::uint16_t>(0x001F + ((BACKGROUND & 0xF7DF) >> 1))}},
        {"masked by the low 5 bits", 72, {BACKGROUND, yellow, mask_mix(BACKGROUND, yellow, 16), yellow}},
        {"a mask of another size is ignored for alpha 0", 96, {red, red, BACKGROUND, BACKGROUND}},
    };
    for (const Case& c : cases)
        for (int band = 0; band < 4; ++band)
            for (int dx = 0; dx < 4; ++dx)
                for (const int y : {180, 187, 195})
                    ASSERT_EQ(at(c.left + 4 * band + dx, y), c.columns[band]) << c.what << ", band " << band;
    EXPECT_TRUE(dynamic_cast<MaskOp*>(get<ImageElement>(u"imageMasked").op.get()));
    EXPECT_TRUE(dynamic_cast<AlphaOp*>(get<ImageElement>(u"imageOtherMask").op.get()));
    EXPECT_EQ(get<ImageElement>(u"imagePlain").op, nullptr);
}

TEST_F(GalleryPaint, AProgressLineTakesItsFractionOfTheWidthInsideItsBorders) {
    show(u"Gallery");
    // Each bar is 100 x 12 at y 208; "#line" has borders of 2 on each side.
    const std::uint16_t yellow = pixel_565(255, 255, 0);
    struct Case {
        const char16_t* id;
        int left;
        double fraction;
        int line_width;
    };
    const Case cases[] = {
        {u"progress0", 0, 0.0, 0},      {u"progress50", 120, 0.5, 48},
        {u"progress100", 240, 1.0, 96}, {u"progress100", 240, 1.5, 96},
        {u"progress50", 120, -0.2, 0},  {u"progress50", 120, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        auto& bar = get<ProgressElement>(c.id);
        bar.set_fraction(0.25);
        bar.set_fraction(c.fraction);
        paint();
        ASSERT_NE(bar.line, nullptr);
        EXPECT_FALSE(std::isnan(bar.fraction));
        EXPECT_EQ(bar.line->width, c.line_width) << "fraction " << c.fraction;
        const Box expected = c.line_width == 0 ? Box{} : Box{c.left + 2, 210, c.left + 2 + c.line_width, 218};
        EXPECT_EQ(find(yellow, c.left, 208, c.left + 100, 220), expected) << "fraction " << c.fraction;
    }
}

TEST_F(GalleryPaint, SettingTheSameFractionTwiceInvalidatesOnce) {
    show(u"Gallery");
    auto& bar = get<ProgressElement>(u"progress50");
    bar.set_fraction(0.5);
    EXPECT_TRUE(bar.is_layout_pending());
    layout();
    bar.set_fraction(0.5);
    EXPECT_FALSE(bar.is_layout_pending());
}

TEST_F(GalleryPaint, EachButtonStateShowsItsNinePatchArt) {
    show(u"Gallery");
    // Buttons are 80 x 48 at y 232: a white frame 4 pixels wide round the state's middle.
    const std::uint16_t normal = pixel_565(0, 128, 0) | DRAWN_BIT;
    const std::uint16_t pressed = pixel_565(255, 128, 0) | DRAWN_BIT;
    const std::uint16_t disabled = pixel_565(128, 128, 128) | DRAWN_BIT;
    struct Case {
        const char16_t* id;
        int left;
        bool press;
        bool enabled;
        std::uint16_t middle;
    };
    const Case cases[] = {
        {u"btnStates", 88, false, true, normal},     {u"btnStates", 88, true, true, pressed},
        {u"btnStates", 88, false, false, disabled},  {u"btnStates", 88, true, false, disabled},
        {u"btnNormalOnly", 176, true, true, normal}, {u"btnNormalOnly", 176, false, false, normal},
        {u"btnKey", 0, true, true, pressed},
    };
    for (const Case& c : cases) {
        auto& button = get<ButtonElement>(c.id);
        button.set_enabled(c.enabled);
        PointerEvent event{c.left + 40, 256, 0, c.press, false};
        button.mouse_button(event);
        paint();
        const std::string what =
            "button at " + std::to_string(c.left) + (c.press ? " pressed" : "") + (c.enabled ? "" : " disabled");
        EXPECT_EQ(find(c.middle, c.left, 232, c.left + 80, 280), (Box{c.left + 4, 236, c.left + 76, 276})) << what;
        EXPECT_EQ(find(WHITE, c.left, 232, c.left + 80, 236), (Box{c.left, 232, c.left + 80, 236})) << what;
        EXPECT_EQ(at(c.left + 2, 270), WHITE) << what;
        button.mouse_button(PointerEvent{c.left + 40, 256, 0, false, true});
        button.set_enabled(true);
    }
}

TEST_F(GalleryPaint, TablesShareTheLeftoverByRatio) {
    show(u"Gallery");
    paint();
    // Row 240 x 40 at (0, 360): fixed 40, 40 and 20, leftover 140 shared 1 : 3 : 0.
    EXPECT_EQ(find(0xF800, 0, 360, 250, 400), (Box{0, 360, 75, 400}));
    EXPECT_EQ(find(0x07E0, 0, 360, 250, 400), (Box{75, 360, 220, 400}));
    EXPECT_EQ(find(0x001F, 0, 360, 250, 400), (Box{220, 360, 240, 400}));
    // Column 60 x 120 at (260, 360): fixed 20 each, leftover 60 shared 1 : 1 : 0.
    EXPECT_EQ(find(0xF800, 250, 350, 480, 500), (Box{260, 360, 320, 410}));
    EXPECT_EQ(find(0x07E0, 250, 350, 480, 500), (Box{260, 410, 320, 460}));
    EXPECT_EQ(find(0x001F, 250, 350, 480, 500), (Box{260, 460, 320, 480}));
}

}  // namespace
