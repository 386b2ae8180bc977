// The faces behind the fonts: one open face file serves every font of it, each at its own size.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/font_engine.h"

namespace {

LOGFONTW font_of(LONG height, LONG weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    const std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return lf;
}

struct Glyph {
    int advance, left, top, width, rows;
    std::vector<std::uint8_t> coverage;
    friend bool operator==(const Glyph&, const Glyph&) = default;
};

Glyph glyph_of(GdiFont& font, char32_t c) {
    const GdiFont::GlyphImage g = font.glyph_image(c);
    return {
        g.advance, g.left,
        g.top,     g.width,
        g.rows,    std::vector<std::uint8_t>(g.coverage, g.coverage + static_cast<std::ptrdiff_t>(g.width) * g.rows)};
}

TEST(FontFaces, OneOpenFaceServesEveryFontOfIt) {
    const auto first = GdiFont::create(font_of(-13, FW_NORMAL));
    ASSERT_NE(first, nullptr);
    first->measure(u"Wake", nullptr);
    const std::size_t opened = GdiFont::face_files_opened();
    EXPECT_GE(opened, 1u);
    std::vector<std::shared_ptr<GdiFont>> more;
    for (const LONG height : {-9, -13, -24, -40, 90}) {
        more.push_back(GdiFont::create(font_of(height, FW_NORMAL)));
        ASSERT_NE(more.back(), nullptr);
        more.back()->measure(u"Wake", nullptr);
    }
    EXPECT_EQ(GdiFont::face_files_opened(), opened);
    // A bold font may take a face file of its own, once.
    const auto bold = GdiFont::create(font_of(-13, FW_BOLD));
    const std::size_t with_bold = GdiFont::face_files_opened();
    EXPECT_LE(with_bold, opened + 1);
    const auto bold_again = GdiFont::create(font_of(-30, FW_BOLD));
    EXPECT_EQ(GdiFont::face_files_opened(), with_bold);
}

TEST(FontFaces, FontsOfOneFaceKeepTheirOwnSizes) {
    const std::u16string_view text = u"CDEgjq";
    std::vector<Glyph> alone;
    {
        const auto small = GdiFont::create(font_of(-13, FW_NORMAL));
        ASSERT_NE(small, nullptr);
        for (const char16_t c : text)
            alone.push_back(glyph_of(*small, c));
    }
    // Glyphs of a large font of the same face load between those of the small one.
    const auto small = GdiFont::create(font_of(-13, FW_NORMAL));
    const auto large = GdiFont::create(font_of(-40, FW_NORMAL));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph big = glyph_of(*large, text[i]);
        EXPECT_EQ(glyph_of(*small, text[i]), alone[i]) << "glyph " << i;
        EXPECT_GT(big.rows, alone[i].rows) << "glyph " << i;
    }
    EXPECT_LT(small->metrics().tmHeight, large->metrics().tmHeight);
}

}  // namespace
