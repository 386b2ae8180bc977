// The vector loops of the pixel operations against the per-pixel definitions, at every vector
// width the processor has: random pixels with many keyed and marked ones, every alpha and mask
// level, odd lengths and starts off every alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "framework/graphics/pixel_ops.h"
#include "platform/gdi/display_kit.h"

namespace {

using Pixels = std::vector<std::uint16_t>;
using PixelRule = std::function<std::uint16_t(std::uint16_t d, std::uint16_t s, std::uint16_t mask)>;

// The per-pixel definitions, written out from the rule tables.

std::uint16_t keyed(std::uint16_t d, std::uint16_t s) { return s == KEY_565 ? d : s; }

std::uint16_t alpha_level(int level, std::uint16_t d, std::uint16_t s) {
    if (level == 0 || s == KEY_565) {
        return keyed(d, s);
    }
    if ((s & DRAWN_BIT) != 0) {
        return s;
    }
    const unsigned h = (d & 0xF7DFu) >> 1;
    const unsigned mixed[] = {0, s + ((d & 0xE79Fu) >> 2), s + h, s + h + ((h & 0xF7DFu) >> 1), d};
    return static_cast<std::uint16_t>(mixed[level]);
}

std::uint16_t masked(std::uint16_t d, std::uint16_t s, std::uint16_t mask) {
    const unsigned m = mask & 0x1Fu;
    if (m == 31) {
        return s;
    }
    const auto channel = [&](int shift, unsigned bits) {
        const unsigned mixed = (((d >> shift) & bits) * (32 - m) + ((s >> shift) & bits) * m) >> 5;
        return mixed << shift;
    };
    return static_cast<std::uint16_t>(channel(11, 0x1F) | channel(5, 0x3F) | channel(0, 0x1F));
}

// A pixel of a random row: a sixth keyed, a quarter of the rest marked.
std::uint16_t random_pixel(std::mt19937& random) {
    const auto p = static_cast<std::uint16_t>(random());
    switch (random() % 12) {
    case 0:
    case 1: return KEY_565;
    case 2:
    case 3:
    case 4: return static_cast<std::uint16_t>(p | DRAWN_BIT);
    default: return p;
    }
}

Pixels random_pixels(std::mt19937& random, std::size_t n) {
    Pixels pixels(n);
    for (std::uint16_t& p : pixels) {
        p = random_pixel(random);
    }
    return pixels;
}

// Runs of n pixels starting at offsets off every alignment of a 64-byte vector, source and
// destination off by different amounts.
struct Stretch {
    int dst_offset, src_offset, length;
};

std::vector<Stretch> stretches() {
    std::vector<Stretch> all;
    for (int length : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 127, 129, 200, 257, 481}) {
        for (int offset : {0, 1, 3, 7, 8, 13, 16, 31}) {
            all.push_back({offset, (offset * 5 + length) % 32, length});
        }
    }
    return all;
}

class PixelVectors : public testing::Test {
protected:
    void TearDown() override { limit_pixel_vectors(64); }

    // Every vector width in bytes that the processor has, narrowest first.
    static std::vector<int> widths() {
        limit_pixel_vectors(64);
        std::vector<int> all;
        for (int bytes : {16, 32, 64}) {
            if (bytes <= pixel_vector_bytes()) {
                all.push_back(bytes);
            }
        }
        return all;
    }

    // span of the operation over every run, at every width, against the rule pixel by pixel;
    // the mask (when the rule takes one) is the same random picture the operation looks up.
    static void expect_spans(const BlendOp565& op, const PixelRule& rule, const Pixels& mask = {}) {
        std::mt19937 random(2027);
        for (int bytes : widths()) {
            limit_pixel_vectors(bytes);
            ASSERT_EQ(pixel_vector_bytes(), bytes);
            for (const Stretch& run : stretches()) {
                const Pixels src = random_pixels(random, 600);
                Pixels dst = random_pixels(random, 600);
                Pixels want = dst;
                for (int k = 0; k < run.length; ++k) {
                    const int x = run.src_offset + k;
                    std::uint16_t& d = want[static_cast<std::size_t>(run.dst_offset + k)];
                    d = rule(d, src[static_cast<std::size_t>(x)], mask.empty() ? 0 : mask[static_cast<std::size_t>(x)]);
                }
                std::uint16_t* begin = dst.data() + run.dst_offset;
                op.span(begin, begin + run.length, src.data() + run.src_offset, run.src_offset, 0);
                ASSERT_EQ(dst, want) << bytes << "-byte vectors, dst +" << run.dst_offset << " src +" << run.src_offset
                                     << " length " << run.length;
            }
        }
    }

    // rect over blocks of rows at every width against the rule pixel by pixel, rows in order:
    // rows that follow each other in memory (one run), rows apart, and blocks partly or wholly
    // off the mask (its pixels beyond keep the destination). Where in_order, also a bitmap drawn
    // onto itself, the source a pixel or a row before the destination.
    static void expect_rects(const BlendOp565& op, const PixelRule& rule, const Surface565* mask = nullptr,
                             bool in_order = true) {
        struct Block {
            int count, rows, dst_pitch, src_pitch, x, y;
        };
        const int w = mask == nullptr ? 40 : mask->width;
        const int h = mask == nullptr ? 12 : mask->height;
        const Block blocks[] = {
            {w, h, w, w, 0, 0}, {w, h + 5, w, w, 0, -2}, {33, 5, 45, 37, 3, 4}, {w + 10, h + 8, w + 13, w + 11, -3, -4},
            {7, 1, 7, 7, 2, 1}, {9, 3, 9, 9, w, 0},      {9, 3, 12, 10, 0, h},  {300, 2, 301, 300, -1, 0},
        };
        const auto weight = [&](int x, int y) { return mask == nullptr ? std::uint16_t{0} : mask->row(y)[x]; };
        const auto covers = [&](int x, int y) { return mask == nullptr || (x >= 0 && x < w && y >= 0 && y < h); };
        std::mt19937 random(11);
        for (int bytes : widths()) {
            limit_pixel_vectors(bytes);
            for (const Block& b : blocks) {
                const Pixels src = random_pixels(random, static_cast<std::size_t>(b.rows * b.src_pitch + 3));
                Pixels dst = random_pixels(random, static_cast<std::size_t>(b.rows * b.dst_pitch + 5));
                Pixels want = dst;
                for (int r = 0; r < b.rows; ++r) {
                    for (int k = 0; k < b.count; ++k) {
                        std::uint16_t& d = want[static_cast<std::size_t>(r * b.dst_pitch + k + 1)];
                        const std::uint16_t s = src[static_cast<std::size_t>(r * b.src_pitch + k + 3)];
                        if (covers(b.x + k, b.y + r)) {
                            d = rule(d, s, weight(b.x + k, b.y + r));
                        }
                    }
                }
                op.rect(dst.data() + 1, b.dst_pitch * 2, src.data() + 3, b.src_pitch * 2, b.count, b.rows, b.x, b.y);
                ASSERT_EQ(dst, want) << bytes << "-byte vectors, " << b.count << " x " << b.rows << " pitches "
                                     << b.dst_pitch << ", " << b.src_pitch << " at " << b.x << ", " << b.y;
            }
            for (const int back : in_order ? std::vector<int>{1, 41} : std::vector<int>{}) {
                Pixels self = random_pixels(random, 41 * 6 + 1);
                Pixels want = self;
                for (int r = 0; r < 5; ++r) {
                    for (int k = 0; k < 40; ++k) {
                        const auto at = static_cast<std::size_t>(41 + r * 41 + k);
                        want[at] = rule(want[at], want[at - static_cast<std::size_t>(back)], weight(k, r));
                    }
                }
                op.rect(self.data() + 41, 82, self.data() + 41 - back, 82, 40, 5, 0, 0);
                ASSERT_EQ(self, want) << bytes << "-byte vectors, drawn onto itself " << back << " pixels back";
            }
        }
    }

    // Widened and tiled rows (the same loops through a gathered run) at every width.
    static void expect_rows(const BlendOp565& op, const PixelRule& rule, const Pixels& mask = {}) {
        std::mt19937 random(7);
        const Pixels src = random_pixels(random, 600);
        const auto source = [&](int c) {
            return std::pair{src[static_cast<std::size_t>(c)],
                             mask.empty() ? std::uint16_t{0} : mask[static_cast<std::size_t>(c)]};
        };
        for (int bytes : widths()) {
            limit_pixel_vectors(bytes);
            for (int shift : {0, 1, 2}) {
                for (int start : {0, 1, 5, 33}) {
                    for (int count : {1, 30, 301}) {
                        Pixels dst = random_pixels(random, 310);
                        Pixels want = dst;
                        for (int k = 0; k < count; ++k) {
                            const auto [s, m] = source((start + k) >> shift);
                            want[static_cast<std::size_t>(k + 3)] = rule(want[static_cast<std::size_t>(k + 3)], s, m);
                        }
                        op.row_shifted(dst.data() + 3, src.data(), start, count, shift, 0);
                        ASSERT_EQ(dst, want) << bytes << " shifted " << shift << " " << start << " " << count;

                        dst = random_pixels(random, 310);
                        want = dst;
                        int i = start + 2;  // from 2 + start, wrapping at 2 + start + 9 + start to start
                        const int wrap_to = start;
                        const int wrap_at = 2 * start + 11;
                        for (int k = 0; k < count; ++k) {
                            const auto [s, m] = source(i >> shift);
                            want[static_cast<std::size_t>(k + 3)] = rule(want[static_cast<std::size_t>(k + 3)], s, m);
                            if (++i == wrap_at) {
                                i = wrap_to;
                            }
                        }
                        op.row_wrapped(dst.data() + 3, src.data(), start + 2, count, shift, wrap_to, wrap_at, 0);
                        ASSERT_EQ(dst, want) << bytes << " wrapped " << shift << " " << start << " " << count;
                    }
                }
            }
        }
    }
};

TEST_F(PixelVectors, KeyedCopyAndTheOtherCopiesMatchTheirRules) {
    const std::pair<std::unique_ptr<BlendOp565>, PixelRule> cases[] = {
        {std::make_unique<KeyedCopyOp>(), [](auto d, auto s, auto) { return keyed(d, s); }},
        {std::make_unique<CopyOp>(), [](auto, auto s, auto) { return s; }},
        {std::make_unique<ShapeMaskOp>(),
         [](auto d, auto s, auto) {
             return s == KEY_565 ? s : (s & DRAWN_BIT) != 0 ? static_cast<std::uint16_t>(d | DRAWN_BIT) : s;
         }},
        {std::make_unique<ChangeMarkOp>(),
         [](auto d, auto s, auto) { return s == d ? s : static_cast<std::uint16_t>(s | DRAWN_BIT); }},
    };
    for (const auto& [op, rule] : cases) {
        expect_spans(*op, rule);
        expect_rows(*op, rule);
        // A copy onto itself moves its rows as a whole, not pixel by pixel.
        expect_rects(*op, rule, nullptr, dynamic_cast<const CopyOp*>(op.get()) == nullptr);
    }
}

TEST_F(PixelVectors, EveryAlphaLevelMatchesItsRule) {
    for (int alpha : {0, 64, 128, 192, 256}) {
        const AlphaOp op(alpha);
        const PixelRule rule = [level = alpha / 64](auto d, auto s, auto) { return alpha_level(level, d, s); };
        SCOPED_TRACE(alpha);
        expect_spans(op, rule);
        expect_rows(op, rule);
        expect_rects(op, rule);
    }
}

TEST_F(PixelVectors, MaskMatchesItsRuleAtEveryWeight) {
    // Every weight, with random upper bits that must not count, over a mask as wide as the rows.
    std::mt19937 random(31);
    std::unique_ptr<Surface565> bitmap(create_memory_surface(600, 1));
    Pixels weights(600);
    for (int x = 0; x < 600; ++x) {
        weights[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>((random() & 0xFFE0) | (x * 7 + x / 32) % 32);
        bitmap->row(0)[x] = weights[static_cast<std::size_t>(x)];
    }
    const MaskOp op(picture_from_surface(std::move(bitmap)));
    expect_spans(op, masked, weights);
    expect_rows(op, masked, weights);
}

TEST_F(PixelVectors, MaskedBlocksMatchTheRuleWhereTheMaskCoversThem) {
    // 40 x 12 (rows without a gap), 37 x 9 (rows padded) and 128 x 70 (one run long enough to be
    // read ahead) of every weight with random upper bits.
    std::mt19937 random(37);
    for (const auto& [w, h] : {std::pair{40, 12}, std::pair{37, 9}, std::pair{128, 70}}) {
        std::unique_ptr<Surface565> bitmap(create_memory_surface(w, h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                bitmap->row(y)[x] = static_cast<std::uint16_t>((random() & 0xFFE0) | (x * 7 + y * 3) % 32);
            }
        }
        const Surface565* mask = bitmap.get();  // the picture owns it from here
        const MaskOp op(picture_from_surface(std::move(bitmap)));
        SCOPED_TRACE(w);
        expect_rects(op, masked, mask, false);
    }
}

// Fills change the same pixels at every width as one pixel at a time does.
TEST_F(PixelVectors, FillsMatchPixelByPixelFilling) {
    std::vector<std::unique_ptr<FillOp565>> ops;
    ops.push_back(std::make_unique<SolidFillOp>(0x1234));
    for (int a = 0; a <= 256; a += 16) {
        ops.push_back(std::make_unique<FadeOp>(a));
    }
    std::mt19937 random(5);
    for (int bytes : widths()) {
        limit_pixel_vectors(bytes);
        for (const auto& op : ops) {
            for (const Stretch& run : stretches()) {
                Pixels dst = random_pixels(random, 600);
                Pixels want = dst;
                for (int k = 0; k < run.length; ++k) {
                    std::uint16_t* p = want.data() + run.dst_offset + k;
                    op->fill(p, p + 1);
                }
                op->fill(dst.data() + run.dst_offset, dst.data() + run.dst_offset + run.length);
                ASSERT_EQ(dst, want) << bytes << "-byte vectors, +" << run.dst_offset << " length " << run.length;
            }
        }
    }
}

}  // namespace
