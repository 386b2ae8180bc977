// The text engine's drawing beside a plain pixel-by-pixel blend of the same glyph coverage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "platform/gdi/font_engine.h"

namespace {

// The face must be shorter than lfFaceName; the zeroed structure then supplies its terminator.
LOGFONTW font_of(std::u16string_view face, LONG height, LONG weight, BYTE italic) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return lf;
}

// A bitmap of noise, so that every blend reads a different target pixel.
std::shared_ptr<GdiBitmap> noise_bitmap(int width, int height, unsigned seed) {
    auto bitmap = std::make_shared<GdiBitmap>();
    bitmap->width = width;
    bitmap->height = height;
    // Bytes from one row to the next: a width of 260 gives 520.
    bitmap->step = width * 2;
    bitmap->storage = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(height) * width * 2);
    bitmap->top = bitmap->storage.get();
    // Equal seeds give equal noise, which lets two bitmaps start out identical.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::generate_n(bitmap->row(y), width, [&] { return static_cast<std::uint16_t>(random()); });
    }
    return bitmap;
}

// Mixes each 5-6-5 channel by coverage a out of 255; adding 127 rounds to the nearest step. Red 31
// over which red 0 is drawn at 128 gives (31 * 127 + 127) / 255 = 15. Coverage 0 keeps d and 255
// gives c exactly.
std::uint16_t reference_blend(std::uint16_t d, std::uint16_t c, int a) {
    std::uint16_t out = 0;
    for (const auto& [shift, mask] : {std::pair{11, 31}, std::pair{5, 63}, std::pair{0, 31}}) {
        const int v = ((d >> shift) & mask) * (255 - a) + ((c >> shift) & mask) * a;
        out |= static_cast<std::uint16_t>(((v + 127) / 255) << shift);
    }
    return out;
}

// Every glyph's coverage blended one pixel at a time, inside the clip.
void reference_draw(GdiFont& font, const GdiBitmap& bitmap, const RECT& clip, int x, int y, std::u16string_view text,
                    std::uint16_t color) {
    // y is the top of the text cell. Glyph tops are measured upwards from the baseline, hence the
    // subtraction below.
    const int baseline = y + font.metrics().tmAscent;
    int pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair and steps over its second half: D83D DE00 becomes 0x10000 +
        // 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        const GdiFont::GlyphImage g = font.glyph_image(c);
        for (int r = 0; r < g.rows; ++r) {
            for (int col = 0; col < g.width; ++col) {
                const int px = pen + g.left + col;
                const int py = baseline - g.top + r;
                const int a = g.coverage[r * g.width + col];
                // The clip's right and bottom are exclusive. It is the only bound on the write, so
                // it must lie within the bitmap.
                if (px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom && a != 0) {
                    bitmap.row(py)[px] = reference_blend(bitmap.row(py)[px], color, a);
                }
            }
        }
        // The pen moves even when the whole glyph was clipped away, so later glyphs keep their
        // places.
        pen += g.advance;
    }
}

// Compares the engine with the reference for each combination of font, text, clip and pen, and
// demands equal pixels, not merely close ones.
TEST(GlyphDraw, MatchesAPlainBlendOfTheCoverage) {
    struct Font {
        std::u16string_view face;
        LONG height;
        LONG weight;
        BYTE italic;
    };
    const Font fonts[] = {
        {u"Tahoma", -9, FW_NORMAL, 0},  {u"Tahoma", -13, FW_NORMAL, 0}, {u"Tahoma", -24, FW_BOLD, 0},
        {u"Tahoma", -40, FW_NORMAL, 1}, {u"Tahoma", 90, FW_NORMAL, 0},  {GDI_TEST_FIXED_FACE, -20, FW_NORMAL, 0},
    };
    // Besides plain words these cover a surrogate pair, ideographs, control characters and an
    // empty text.
    const std::u16string_view texts[] = {
        u"Row 1234", u"Wakeward \u00C6\u00D8 jq|", u"a\U0001F600b", u"\u6C34\u706B", u"\t x\u0001y", u"",
    };
    const COLORREF colors[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(90, 200, 30)};
    constexpr int W = 260;
    constexpr int H = 120;
    // The whole bitmap, and clips that cut through glyphs on each side.
    const RECT clips[] = {{0, 0, W, H}, {13, 7, 121, 33}, {0, 20, W, 21}, {57, 0, 58, H}, {100, 50, 100, 90}};
    // Pens that start the text inside, left of and above the bitmap.
    const POINT pens[] = {{4, 3}, {-17, 10}, {30, -25}};
    unsigned seed = 1;
    for (const Font& f : fonts) {
        const std::shared_ptr<GdiFont> font = GdiFont::create(font_of(f.face, f.height, f.weight, f.italic));
        ASSERT_NE(font, nullptr);
        for (std::u16string_view text : texts) {
            // The last clip has no width, so there both bitmaps must keep their noise.
            for (const RECT& clip : clips) {
                for (const POINT& pen : pens) {
                    // The seed also picks the color, so colors rotate from one combination to the
                    // next.
                    const COLORREF color = colors[seed % std::size(colors)];
                    const auto ours = noise_bitmap(W, H, seed);
                    const auto want = noise_bitmap(W, H, seed);
                    // Advanced only after both bitmaps are made, because they must share one seed.
                    ++seed;
                    font->draw(*ours, clip, pen.x, pen.y, text, color);
                    reference_draw(*font, *want, clip, pen.x, pen.y, text, color_565(color));
                    // Whole rows are compared, so a pixel drawn outside the clip fails too.
                    for (int y = 0; y < H; ++y) {
                        ASSERT_TRUE(std::equal(ours->row(y), ours->row(y) + W, want->row(y)))
                            << "height " << f.height << ", text " << std::string(text.begin(), text.end()) << ", clip "
                            << clip.left << "," << clip.top << ", pen " << pen.x << "," << pen.y << ", row " << y;
                    }
                }
            }
        }
    }
}

}  // namespace
