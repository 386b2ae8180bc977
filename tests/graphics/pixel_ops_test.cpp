#include "framework/graphics/pixel_ops.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gdi/display_kit.h"

namespace {

using Pixels = std::vector<std::uint16_t>;

// f(d, s) of an operation through each of its four traversals, on a span long enough to run
// both the eight-pixel and the single-pixel paths.
void expect_every_traversal(const BlendOp565& op, std::uint16_t d, std::uint16_t s, std::uint16_t want) {
    // 19 is two groups of eight and three single pixels.
    constexpr int SPAN = 19;
    Pixels src(SPAN, s);
    Pixels dst(SPAN, d);
    // The last two arguments are the column and row of the first pixel, by which MaskOp finds its
    // mask pixels. The source is uniform, so this helper checks values and not which column was
    // read.
    op.span(dst.data(), dst.data() + SPAN, src.data(), 0, 0);
    EXPECT_EQ(dst, Pixels(SPAN, want)) << "span d=" << d << " s=" << s;
    dst.assign(SPAN, d);
    // Positions count in 1/1024 of a column, so a step of 1024 reads the same columns as the plain
    // span.
    op.span_stepped(dst.data(), dst.data() + SPAN, src.data(), 0, 1024, 0);
    EXPECT_EQ(dst, Pixels(SPAN, want)) << "span_stepped";
    dst.assign(SPAN, d);
    op.row_shifted(dst.data(), src.data(), 0, SPAN, 0, 0);
    EXPECT_EQ(dst, Pixels(SPAN, want)) << "row_shifted";
    dst.assign(SPAN, d);
    op.row_shifted(dst.data(), src.data(), 0, SPAN, 1, 0);
    EXPECT_EQ(dst, Pixels(SPAN, want)) << "row_shifted by 1";
    dst.assign(SPAN, d);
    // The index runs 3, 4, 1, 2, 3, 4, 1 and so on, so each stretch is shorter than a group of
    // eight.
    op.row_wrapped(dst.data(), src.data(), 3, SPAN, 0, 1, 5, 0);
    EXPECT_EQ(dst, Pixels(SPAN, want)) << "row_wrapped";
}

struct BlendCase {
    int alpha;  // -1 for the named operation
    std::uint16_t d;
    std::uint16_t s;
    std::uint16_t want;
};

TEST(PixelOps, AlphaLevelsAreBitExact) {
    // The kept part of d is added to the whole of s. For 128, d = 0xFFFF: (0xFFFF & 0xF7DF) >> 1 =
    // 0x7BEF, plus 0x4208 is 0xBDF7. The mask clears the lowest red and green bits, which the
    // shift would push into the channel below. Three quarters is half plus a quarter, 0x7BEF +
    // 0x39E7 = 0xB5D6. In the last case 0xF800 + 0x7800 = 0x17000, of which 16 bits keep 0x7000.
    const BlendCase cases[] = {
        {0, 0x1234, 0xF81F, 0x1234},    // the key never shows
        {100, 0x1234, 0xF81F, 0x1234},  //
        {300, 0x1234, 0xF81F, 0x1234},  //
        {0, 0x1234, 0x4208, 0x4208},    // level 0 is a keyed copy
        {63, 0xFFFF, 0x0000, 0x0000},   //
        {64, 0xFFFF, 0x0000, 0x39E7},   // a quarter of white
        {128, 0xFFFF, 0x4208, 0xBDF7},  // half of white over the source
        {192, 0xFFFF, 0x0000, 0xB5D6},  // three quarters of white
        {255, 0xFFFF, 0x0000, 0xB5D6},  //
        {256, 0xFFFF, 0x0000, 0xFFFF},  // level 4 keeps d
        {300, 0x1234, 0x4208, 0x1234},  //
        {-10, 0xFFFF, 0x0000, 0x0000},  // below 0 is opaque
        {64, 0xFFFF, 0x0020, 0x0020},   // a marked pixel is copied whole
        {128, 0xFFFF, 0x8020, 0x8020},  //
        {192, 0x1234, 0x07E0, 0x07E0},  //
        {256, 0x1234, 0x0020, 0x0020},  //
        // No saturation: red 31 + half of red 31 carries into the sign bit and out.
        {128, 0xF800, 0xF800, static_cast<std::uint16_t>(0xF800 + ((0xF800 & 0xF7DF) >> 1))},
    };
    for (const BlendCase& c : cases) {
        expect_every_traversal(AlphaOp(c.alpha), c.d, c.s, c.want);
    }
}

TEST(PixelOps, AlphaLevelFromAlpha) {
    // The level is alpha / 64 rounded down and not below 0: 127 gives 1, 255 gives 3, 300 gives 4.
    const std::pair<int, int> cases[] = {{63, 0}, {64, 1}, {127, 1}, {128, 2}, {255, 3}, {256, 4}, {300, 4}, {-10, 0}};
    for (auto [alpha, level] : cases) {
        EXPECT_EQ(AlphaOp(alpha).level(), level) << alpha;
    }
}

TEST(PixelOps, NamedOperationsAreBitExact) {
    struct Case {
        // A reference, because the operations are used through their base class; the objects below
        // must outlive the table.
        const BlendOp565& op;
        std::uint16_t d, s, want;
    };
    const CopyOp copy;
    const KeyedCopyOp keyed;
    const ShapeMaskOp shape;
    const ChangeMarkOp mark;
    // The shape operation turns a source of 0x0020 into that bit set in d (0x1214 becomes 0x1234)
    // and copies other values, the key included. The change mark writes s with 0x0020 added, but
    // only where s differs from d: 0x1200 over 0x1234 gives 0x1220, and equal pixels stay
    // unmarked.
    const Case cases[] = {
        {copy, 0x1234, 0xF81F, 0xF81F},  {copy, 0x1234, 0x0001, 0x0001},  {keyed, 0x1234, 0xF81F, 0x1234},
        {keyed, 0x1234, 0xF81E, 0xF81E}, {shape, 0x1214, 0xF81F, 0xF81F}, {shape, 0x1214, 0x0020, 0x1234},
        {shape, 0x1214, 0x8000, 0x8000}, {mark, 0x1234, 0x1234, 0x1234},  {mark, 0x1234, 0x1200, 0x1220},
        {mark, 0x0000, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        expect_every_traversal(c.op, c.d, c.s, c.want);
    }
}

TEST(PixelOps, CloneKeepsTheParameters) {
    const AlphaOp half(128);
    // The caller owns the clone. The cast shows its type, and the blend below shows that it kept
    // level 2.
    std::unique_ptr<BlendOp565> copy(half.clone());
    ASSERT_NE(dynamic_cast<AlphaOp*>(copy.get()), nullptr);
    expect_every_traversal(*copy, 0xFFFF, 0x4208, 0xBDF7);
    // The original is a temporary that is gone after this statement, so the clone has to stand on
    // its own.
    std::unique_ptr<BlendOp565> keyed(KeyedCopyOp().clone());
    EXPECT_NE(dynamic_cast<KeyedCopyOp*>(keyed.get()), nullptr);
}

TEST(PixelOps, TraversalsReadTheRightSourceColumns) {
    Pixels src(16);
    for (int i = 0; i < 16; ++i) {
        src[i] = static_cast<std::uint16_t>(100 + i);
    }
    const CopyOp copy;
    Pixels dst(6, 0);
    // Starts at 5 and wraps at once, because index 6 is never read: 5, 2, 3, 4, 5, 2.
    copy.row_wrapped(dst.data(), src.data(), 5, 6, 0, 2, 6, 0);
    EXPECT_EQ(dst, (Pixels{105, 102, 103, 104, 105, 102}));
    dst.assign(6, 0);
    // Indices 3 to 8 are halved after counting, giving columns 1, 2, 2, 3, 3, 4. The odd start
    // shows column 1 only once.
    copy.row_shifted(dst.data(), src.data(), 3, 6, 1, 0);
    EXPECT_EQ(dst, (Pixels{101, 102, 102, 103, 103, 104}));
    dst.assign(6, 0);
    copy.span_stepped(dst.data(), dst.data() + 6, src.data(), 1024 + 512, 1536, 0);  // 1.5 + k * 1.5
    EXPECT_EQ(dst, (Pixels{101, 103, 104, 106, 107, 109}));
    dst.assign(6, 7);
    // A count of 0 must write nothing, even though the wrap range itself is valid.
    copy.row_wrapped(dst.data(), src.data(), 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(dst, Pixels(6, 7));
}

TEST(PixelOps, LongShiftedAndWrappedRowsMatchTheIndexRule) {
    Pixels src(128);
    for (int i = 0; i < 128; ++i) {
        // Nine and eight share no factor, so the key turns up at every place within a group of
        // eight.
        src[i] = static_cast<std::uint16_t>(i % 9 == 0 ? KEY_565 : 100 + i);
    }
    const KeyedCopyOp keyed;
    for (int shift : {0, 1, 2}) {
        for (int start : {0, 1, 3, 6}) {
            // 7 does not occur among the source values, so a pixel skipped because of the key can
            // be told from a written one.
            Pixels dst(70, 7);
            keyed.row_shifted(dst.data(), src.data(), start, 70 - start, shift, 0);
            for (int k = 0; k < 70 - start; ++k) {
                const std::uint16_t s = src[(start + k) >> shift];
                ASSERT_EQ(dst[k], s == KEY_565 ? 7 : s) << shift << " " << start << " " << k;
            }
            // Short and long stretches, entered at several phases, over rows longer than both.
            for (auto [wrap_to, wrap_at] : {std::pair{10, 50}, std::pair{11, 12}, std::pair{2, 120}}) {
                Pixels row(300, 7);
                // The remainder keeps the entry index inside [wrap_to, wrap_at). For 11 to 12 it
                // is 11 each time.
                keyed.row_wrapped(row.data(), src.data(), wrap_to + start % (wrap_at - wrap_to), 300, shift, wrap_to,
                                  wrap_at, 0);
                int i = wrap_to + start % (wrap_at - wrap_to);
                for (int k = 0; k < 300; ++k) {
                    const std::uint16_t s = src[i >> shift];
                    ASSERT_EQ(row[k], s == KEY_565 ? 7 : s) << shift << " " << start << " " << wrap_at << " " << k;
                    // Wrapping happens on the index before the shift: with shift 1, the range 10
                    // to 50 reads columns 5 to 24.
                    if (++i == wrap_at) {
                        i = wrap_to;
                    }
                }
            }
        }
    }
}

// A mask picture of w x h whose pixels are given.
Picture mask_picture(int w, int h, std::uint16_t value) {
    std::unique_ptr<Surface565> bitmap(create_memory_surface(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bitmap->row(y)[x] = value;
        }
    }
    return picture_from_surface(std::move(bitmap));
}

TEST(PixelOps, MaskMixesByTheLowFiveBits) {
    // The weight counts in 32nds and each channel is rounded down: at 16, red 31 becomes 15 and
    // green 63 becomes 31, which is 0x7BEF. Weight 31 is the exception and has to give s itself,
    // not 31/32 of it.
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {16, 0x7BEF},           // half of white over black
        {0, 0x0000},            // keeps d
        {31, 0xFFFF},           // s exactly
        {0xFFE0 | 16, 0x7BEF},  // only the low five bits count
        {8, 0x39E7},            // a quarter
    };
    for (auto [mask, want] : cases) {
        // 32 columns are more than the 19 that the helper reads, so no pixel falls outside the
        // mask.
        const MaskOp op(mask_picture(32, 2, mask));
        expect_every_traversal(op, 0x0000, 0xFFFF, want);
    }
    const MaskOp keep(mask_picture(32, 2, 0));
    expect_every_traversal(keep, 0x1234, 0xFFFF, 0x1234);
}

TEST(PixelOps, MaskSmallerThanTheSourceLeavesTheRestUntouched) {
    const MaskOp op(mask_picture(4, 1, 31));
    Pixels src(12, 0xFFFF);
    Pixels dst(12, 0x0001);
    // The first pixel is mask column 2, so only columns 2 and 3 of the four are left to use.
    op.span(dst.data(), dst.data() + 12, src.data(), 2, 0);
    EXPECT_EQ(dst, (Pixels{0xFFFF, 0xFFFF, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    dst.assign(12, 1);
    op.span(dst.data(), dst.data() + 12, src.data(), 0, 1);  // row 1 is not in the mask
    EXPECT_EQ(dst, Pixels(12, 1));
    dst.assign(12, 1);
    op.span_stepped(dst.data(), dst.data() + 12, src.data(), 0, 512, 0);  // columns 0,0,1,1,...
    EXPECT_EQ(dst, (Pixels{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 1, 1, 1}));
    dst.assign(12, 1);
    op.row_wrapped(dst.data(), src.data(), 2, 12, 0, 2, 7, 0);  // 2..6 wrap to 2: only 2, 3 in the mask
    EXPECT_EQ(dst, (Pixels{0xFFFF, 0xFFFF, 1, 1, 1, 0xFFFF, 0xFFFF, 1, 1, 1, 0xFFFF, 0xFFFF}));
    dst.assign(12, 1);
    MaskOp(Picture()).row_shifted(dst.data(), src.data(), 0, 12, 0, 0);  // the 1 x 1 empty bitmap
    // Only the pixels past the first are of interest; dst[0] depends on what the empty bitmap's
    // one pixel holds.
    EXPECT_EQ(dst[1], 1);
}

// Widened and wrapped rows through a mask of varying weights give, pixel by pixel, what mixing
// each index's column alone gives; columns outside the mask keep the destination.
TEST(PixelOps, MaskedRowsMatchPixelByPixelMixing) {
    constexpr int WIDTH = 37;
    std::unique_ptr<Surface565> bitmap(create_memory_surface(WIDTH, 1));
    Pixels src(WIDTH);
    for (int x = 0; x < WIDTH; ++x) {
        bitmap->row(0)[x] = static_cast<std::uint16_t>(x * 7 % 32);
        src[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(0x8000 + x * 0x0421);
    }
    const MaskOp op(picture_from_surface(std::move(bitmap)));
    const auto mixed = [&](std::uint16_t d, int column) {
        if (column < 0 || column >= WIDTH) {
            return d;
        }
        Pixels one{d};
        op.span(one.data(), one.data() + 1, src.data() + column, column, 0);
        return one[0];
    };
    struct Case {
        int start, count, shift, wrap_to, wrap_at;  // wrap_at 0: a plain shifted row
    };
    const Case cases[] = {{0, 74, 1, 0, 0},    {-5, 90, 1, 0, 0},  {3, 300, 1, 0, 0},   {1, 150, 2, 0, 0},
                          {5, 40, 0, 0, 0},    {7, 500, 1, 4, 60}, {2, 300, 1, 10, 11}, {-3, 80, 0, 2, 30},
                          {61, 20, 1, 60, 74}, {0, 600, 2, 0, 148}};
    for (const Case& c : cases) {
        Pixels dst(static_cast<std::size_t>(c.count), 0x1234);
        Pixels want = dst;
        int i = c.start;
        for (std::uint16_t& pixel : want) {
            pixel = mixed(pixel, i >= 0 ? i >> c.shift : -1);
            if (++i == c.wrap_at) {
                i = c.wrap_to;
            }
        }
        if (c.wrap_at == 0) {
            op.row_shifted(dst.data(), src.data(), c.start, c.count, c.shift, 0);
        } else {
            op.row_wrapped(dst.data(), src.data(), c.start, c.count, c.shift, c.wrap_to, c.wrap_at, 0);
        }
        EXPECT_EQ(dst, want) << c.start << " " << c.count << " shift " << c.shift << " wrap " << c.wrap_to << ".."
                             << c.wrap_at;
    }
}

// A fill over spans starting and ending on every alignment gives the same pixels.
void expect_fill(const FillOp565& op, std::uint16_t before, std::uint16_t after) {
    // The array starts on a 16-byte boundary, so begins 0 to 7 cover every pixel position within
    // such a block. The end stays below 40, which leaves a pixel behind the span to show an
    // overrun.
    alignas(16) std::uint16_t row[40];
    for (int begin = 0; begin < 9; ++begin) {
        for (int end = begin + 1; end < 40; end += 3) {
            // The row is refilled for each span, because a fade works on what is already there and
            // would otherwise be applied twice.
            std::fill(std::begin(row), std::end(row), before);
            op.fill(row + begin, row + end);
            for (int i = 0; i < 40; ++i) {
                ASSERT_EQ(row[i], i >= begin && i < end ? after : before) << begin << ".." << end << " @" << i;
            }
        }
    }
}

TEST(PixelOps, SolidFillAtAnyAlignment) {
    expect_fill(SolidFillOp(0x1234), 0xFFFF, 0x1234);
    expect_fill(SolidFillOp(pixel_565(255, 0, 255)), 0, 0xF81F);
}

TEST(PixelOps, FadeLevelsAreBitExact) {
    struct Case {
        int a;
        std::uint16_t before, after;
    };
    // Levels are sixteenths, put together from shifted copies of the pixel. For white, 0x7BEF is a
    // half, 0x39E7 a quarter, 0x18E3 an eighth and 0x0861 a sixteenth, so 96 (six sixteenths) is
    // 0x7BEF - 0x18E3. Levels 5, 9, 10 and 11 also add a constant 0x0861, which is why black does
    // not stay black there.
    const Case cases[] = {
        {256, 0x1234, 0x1234},
        {128, 0xFFFF, 0x7BEF},
        {0, 0xFFFF, 0x0000},
        {7, 0xFFFF, 0x0000},
        {8, 0xFFFF, 0x0861},
        {80, 0x0000, 0x0861},
        {144, 0x0000, 0x0861},
        {160, 0x0000, 0x0861},
        {176, 0x0000, 0x0861},
        {192, 0xFFFF, 0xFFFF - 0x39E7},
        {240, 0xFFFF, 0xFFFF - 0x0861},
        {64, 0xFFFF, 0x39E7},
        {48, 0xFFFF, 0x39E7 - 0x0861},
        {96, 0xFFFF, 0x7BEF - 0x18E3},
        {112, 0xFFFF, 0x7BEF - 0x0861},
        {208, 0xFFFF, 0xFFFF - 0x39E7 + 0x0861},
        {224, 0xFFFF, 0xFFFF - 0x18E3},
        {32, 0xFFFF, 0x18E3},
        {16, 0xFFFF, 0x0861},
        {144, 0xFFFF, 0x7BEF + 0x0861 + 0x0861},
        {1000, 0x1234, 0x1234},
        {-100, 0x1234, 0x0000},
    };
    for (const Case& c : cases) {
        expect_fill(FadeOp(c.a), c.before, c.after);
    }
}

TEST(PixelOps, FadeLevelFromA) {
    // Here the level is rounded to the nearest sixteenth and limited to 0 to 16: (247 + 8) / 16 =
    // 15, (248 + 8) / 16 = 16.
    const std::pair<int, int> cases[] = {{256, 16}, {128, 8}, {0, 0}, {7, 0}, {8, 1}, {247, 15}, {248, 16}, {-50, 0}};
    for (auto [a, level] : cases) {
        EXPECT_EQ(FadeOp(a).level(), level) << a;
    }
}

}  // namespace
