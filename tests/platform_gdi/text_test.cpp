#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"

namespace {

LOGFONTW font_of(std::u16string_view face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0, BYTE underline = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return lf;
}

// A white section with a font selected; the font goes with it.
class Canvas {
public:
    Canvas(int w, int h, const LOGFONTW& lf) : surface_(create_gdi_surface(w, h)), font_(CreateFontIndirectW(&lf)) {
        clear();
        previous_ = SelectObject(dc(), font_);
        SetTextColor(dc(), RGB(0, 0, 0));
        SetBkMode(dc(), TRANSPARENT);
    }
    ~Canvas() {
        SelectObject(dc(), previous_);
        DeleteObject(font_);
    }
    HDC dc() const { return surface_->dc(); }
    HFONT font() const { return font_; }
    void clear() {
        for (int y = 0; y < surface_->height; ++y) {
            std::fill(surface_->row(y), surface_->row(y) + surface_->width, 0xFFFF);
        }
    }
    std::uint16_t at(int x, int y) const { return surface_->row(y)[x]; }
    // Bounds of the pixels that are no longer white: left, top, right, bottom (exclusive).
    RECT ink() const {
        RECT r{1 << 30, 1 << 30, -1, -1};
        for (int y = 0; y < surface_->height; ++y) {
            for (int x = 0; x < surface_->width; ++x) {
                if (at(x, y) != 0xFFFF) {
                    r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                         std::max<LONG>(r.bottom, y + 1)};
                }
            }
        }
        return r;
    }
    int inked() const {
        int n = 0;
        for (int y = 0; y < surface_->height; ++y) {
            n += static_cast<int>(std::count_if(surface_->row(y), surface_->row(y) + surface_->width,
                                                [](std::uint16_t p) { return p != 0xFFFF; }));
        }
        return n;
    }

private:
    std::unique_ptr<Surface565> surface_;
    HFONT font_;
    HGDIOBJ previous_ = 0;
};

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The test font at lfHeight -20: cells 10 x 20, boxes 9 x 20.
TEST(DrawText, AlignsASingleLineInTheRectangle) {
    struct Case {
        UINT format;
        RECT want;
    };
    const UINT one = DT_SINGLELINE | DT_NOPREFIX;
    const Case cases[] = {
        {one | DT_LEFT | DT_TOP, {10, 10, 39, 30}},
        {one | DT_CENTER | DT_TOP, {45, 10, 74, 30}},  // (100 - 30) / 2 = 35 in
        {one | DT_RIGHT | DT_TOP, {80, 10, 109, 30}},
        {one | DT_LEFT | DT_VCENTER, {10, 30, 39, 50}},  // (60 - 20) / 2 = 20 down
        {one | DT_LEFT | DT_BOTTOM, {10, 50, 39, 70}},
        {one | DT_RIGHT | DT_BOTTOM, {80, 50, 109, 70}},
        {one | DT_CENTER | DT_VCENTER, {45, 30, 74, 50}},
    };
    Canvas canvas(140, 90, font_of(GDI_TEST_FIXED_FACE, -20));
    for (const Case& c : cases) {
        canvas.clear();
        RECT box{10, 10, 110, 70};
        EXPECT_EQ(DrawTextW(canvas.dc(), u"abc", -1, &box, c.format), 20);
        EXPECT_TRUE(same(canvas.ink(), c.want))
            << std::hex << c.format << std::dec << ": " << canvas.ink().left << "," << canvas.ink().top << " "
            << canvas.ink().right << "," << canvas.ink().bottom;
        EXPECT_EQ(canvas.at(c.want.left, c.want.top), 0x0000);
    }
}

TEST(DrawText, EllipsisClipBackgroundAndPrefix) {
    Canvas canvas(200, 40, font_of(GDI_TEST_FIXED_FACE, -20));
    // Ten units in 75 pixels: four letters and "..." (70 pixels).
    RECT box{0, 0, 75, 20};
    DrawTextW(canvas.dc(), u"abcdefghij", -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    EXPECT_EQ(canvas.ink().right, 69);
    EXPECT_EQ(canvas.at(45, 5), 0x0000);  // the first dot
    canvas.clear();
    DrawTextW(canvas.dc(), u"abcdefghij", -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    EXPECT_EQ(canvas.ink().right, 69);
    // Without an ellipsis the text is cut at the rectangle; DT_NOCLIP lets it run on.
    canvas.clear();
    DrawTextW(canvas.dc(), u"abcdefghij", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(canvas.ink().right, 75);
    canvas.clear();
    DrawTextW(canvas.dc(), u"abcdefghij", -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    EXPECT_EQ(canvas.ink().right, 99);
    // An opaque background fills the text's cells in the background color.
    canvas.clear();
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    DrawTextW(canvas.dc(), u"a b", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(canvas.at(15, 5), 0x001F);
    EXPECT_EQ(canvas.at(29, 19), 0x001F);
    EXPECT_EQ(canvas.at(30, 5), 0xFFFF);
    SetBkMode(canvas.dc(), TRANSPARENT);
    // Prefix characters vanish unless DT_NOPREFIX is given.
    RECT calc{0, 0, 0, 0};
    DrawTextW(canvas.dc(), u"&a&&b", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, 30);
    calc = {0, 0, 0, 0};
    DrawTextW(canvas.dc(), u"&a&&b", -1, &calc, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_EQ(calc.right, 50);
    // Several lines without DT_SINGLELINE.
    calc = {5, 5, 5, 5};
    EXPECT_EQ(DrawTextW(canvas.dc(), u"ab\r\nc\nlonger", -1, &calc, DT_CALCRECT | DT_NOPREFIX), 60);
    EXPECT_TRUE(same(calc, RECT{5, 5, 65, 65}));
}

TEST(DrawText, AntialiasedEdgesBlendIntoTheTarget) {
    Canvas canvas(120, 40, font_of(u"Tahoma", -24));
    SetTextColor(canvas.dc(), RGB(255, 0, 0));
    RECT box{0, 0, 120, 40};
    DrawTextW(canvas.dc(), u"Ro", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    int solid = 0;
    int between = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const std::uint16_t p = canvas.at(x, y);
            solid += p == 0xF800 ? 1 : 0;
            // Partly covered pixels lie between white and red: full red, equal green and blue.
            if (p != 0xFFFF && p != 0xF800) {
                ++between;
                ASSERT_EQ(p >> 11, 31);
                ASSERT_LE(std::abs(((p >> 5) & 63) / 2 - (p & 31)), 1) << std::hex << p;
            }
        }
    }
    EXPECT_GT(solid, 10);
    EXPECT_GT(between, 10);
}

TEST(Fonts, FacesResolveAndMetricsBehave) {
    const HDC dc = CreateCompatibleDC(0);
    const auto metrics = [&](const LOGFONTW& lf) {
        const HFONT font = CreateFontIndirectW(&lf);
        EXPECT_NE(font, 0u);
        const HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm{};
        EXPECT_EQ(GetTextMetricsW(dc, &tm), TRUE);
        SIZE size{};
        GetTextExtentExPointW(dc, u"Width", 5, -1, nullptr, nullptr, &size);
        SelectObject(dc, old);
        DeleteObject(font);
        return std::pair{tm, size.cx};
    };
    const auto [tahoma, tahoma_width] = metrics(font_of(u"Tahoma", -20));
    const auto [unknown, unknown_width] = metrics(font_of(u"No Such Face At All", -20));
    // Unknown faces and Tahoma both come out as the sans face.
    EXPECT_EQ(tahoma.tmHeight, unknown.tmHeight);
    EXPECT_EQ(tahoma_width, unknown_width);
    // A character height of 20: the cell is taller by the internal leading.
    EXPECT_EQ(tahoma.tmHeight - tahoma.tmInternalLeading, 20);
    EXPECT_EQ(tahoma.tmAscent + tahoma.tmDescent, tahoma.tmHeight);
    EXPECT_GT(tahoma.tmDescent, 0);
    // A positive height is the cell height.
    EXPECT_EQ(metrics(font_of(u"Tahoma", 30)).first.tmHeight, 30);
    // Bold is wider; italic and underline are reported.
    const auto [bold, bold_width] = metrics(font_of(u"Tahoma", -20, FW_BOLD));
    EXPECT_GT(bold_width, tahoma_width);
    EXPECT_EQ(bold.tmWeight, FW_BOLD);
    EXPECT_EQ(metrics(font_of(u"Tahoma", -20, FW_NORMAL, 1, 1)).first.tmItalic, 1);
    DeleteDC(dc);
}

TEST(Fonts, AFaceThatCannotBeSizedIsRefused) {
    // The engine cannot size a face this large: creation fails (and returns) and later fonts
    // are still made.
    const LOGFONTW huge = font_of(u"Tahoma", -2000000000);
    EXPECT_EQ(CreateFontIndirectW(&huge), 0u);
    const LOGFONTW normal = font_of(u"Tahoma", -20);
    const HFONT next = CreateFontIndirectW(&normal);
    EXPECT_NE(next, 0u);
    DeleteObject(next);
}

TEST(Fonts, ExtentsAreCumulativePerCodeUnit) {
    Canvas canvas(10, 10, font_of(GDI_TEST_FIXED_FACE, -20));
    int extents[6] = {};
    int fit = -1;
    SIZE size{};
    EXPECT_EQ(GetTextExtentExPointW(canvas.dc(), u"ab\U0001F600c", 4, 25, &fit, extents, &size), TRUE);
    EXPECT_EQ(size.cx, 30);  // the surrogate pair is one glyph
    EXPECT_EQ(size.cy, 20);
    EXPECT_EQ(extents[0], 10);
    EXPECT_EQ(extents[1], 20);
    EXPECT_EQ(extents[2], 20);  // the high surrogate adds nothing, the low one the glyph
    EXPECT_EQ(extents[3], 30);
    EXPECT_EQ(fit, 3);
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmDescent, 5);
    EXPECT_EQ(tm.tmInternalLeading, 0);
}

TEST(Fonts, UnderlineItalicAndFallbackDraw) {
    const auto ink_of = [](const LOGFONTW& lf, std::u16string_view text) {
        Canvas canvas(120, 40, lf);
        RECT box{0, 0, 120, 40};
        DrawTextW(canvas.dc(), text.data(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
        return std::pair{canvas.ink(), canvas.inked()};
    };
    const auto plain = ink_of(font_of(u"Tahoma", -20), u"ace");
    const auto underlined = ink_of(font_of(u"Tahoma", -20, FW_NORMAL, 0, 1), u"ace");
    EXPECT_GT(underlined.first.bottom, plain.first.bottom);
    EXPECT_GT(underlined.second, plain.second);
    const auto italic = ink_of(font_of(u"Tahoma", -20, FW_NORMAL, 1), u"l");
    const auto upright = ink_of(font_of(u"Tahoma", -20), u"l");
    EXPECT_GT(italic.first.right - italic.first.left, upright.first.right - upright.first.left);
    // A character the sans face lacks comes from another face that has it.
    const auto ideograph = ink_of(font_of(u"Tahoma", -20), u"\u6C34");
    EXPECT_GT(ideograph.second, 40);
}

}  // namespace
