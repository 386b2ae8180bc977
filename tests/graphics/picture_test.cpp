#include "framework/graphics/picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "platform/gdi/display_kit.h"
#include "tests/support/temp_device.h"

namespace {

// A bitmap whose pixel (x, y) holds y * 256 + x.
std::unique_ptr<Surface565> numbered(int w, int h) {
    std::unique_ptr<Surface565> s(create_memory_surface(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            s->row(y)[x] = static_cast<std::uint16_t>(y * 256 + x);
        }
    }
    return s;
}

constexpr std::uint16_t BLANK = 0xFFFF;

// Draws a one-row-high picture with x points a0..a3 over a numbered 30 x 1 bitmap into a
// target row of the given width, drawn at x = pos with the clip [lo, hi); returns the source
// column of each target pixel (-1 for untouched).
std::vector<int> draw_columns(int a0, int a1, int a2, int a3, int pos, int width, int lo, int hi,
                              int target_width = 80) {
    const Picture picture(SharedBitmap(numbered(30, 1)), {a0, 0}, {a1, 0}, {a2, 1}, {a3, 1}, false, 0);
    RenderSurface target({target_width, 1});
    target.fill({0, 0}, {target_width, 1}, SolidFillOp(BLANK));
    target.set_clip({lo, 0}, {hi, 1});
    picture.draw(target, {pos, 0}, {width, 1}, CopyOp());
    std::vector<int> out;
    for (int x = 0; x < target_width; ++x) {
        const std::uint16_t p = target.target->row(0)[x];
        out.push_back(p == BLANK ? -1 : p);
    }
    return out;
}

std::vector<int> run(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) {
        v.push_back(i);
    }
    return v;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) {
        v.insert(v.end(), p.begin(), p.end());
    }
    return v;
}

std::vector<int> untouched(int n) { return std::vector<int>(n, -1); }

TEST(Picture, NinePatchColumnsByHand) {
    struct Case {
        const char* what;
        int a0, a1, a2, a3, pos, width, lo, hi;
        std::vector<int> want;  // target columns from 0, the rest untouched
    };
    const Case cases[] = {
        {"50 wide tiles the middle", 0, 10, 20, 30, 0, 50, 0, 80,
         join({run(0, 9), run(10, 19), run(10, 19), run(10, 19), run(20, 29)})},
        {"natural width is 1:1", 0, 10, 20, 30, 0, 30, 0, 80, run(0, 29)},
        {"15 wide keeps head start, tail end, one middle", 0, 10, 20, 30, 0, 15, 0, 80,
         join({run(0, 6), {10}, run(23, 29)})},
        {"1 wide is one middle pixel", 0, 10, 20, 30, 0, 1, 0, 80, {10}},
        {"an empty middle at natural width", 0, 10, 10, 20, 0, 20, 0, 80, run(0, 19)},
        {"15 left of the clip starts in the middle", 0, 10, 20, 30, -15, 50, 0, 80,
         join({run(15, 19), run(10, 19), run(10, 19), run(20, 29)})},
        {"45 left of the clip leaves the tail end", 0, 10, 20, 30, -45, 50, 0, 80, run(25, 29)},
        {"right clip cuts the tail first", 0, 10, 20, 30, 0, 50, 0, 45,
         join({run(0, 9), run(10, 19), run(10, 19), run(10, 19), run(20, 24)})},
        {"then the middle", 0, 10, 20, 30, 0, 50, 0, 25, join({run(0, 9), run(10, 19), run(10, 14)})},
        {"then the head", 0, 10, 20, 30, 0, 50, 0, 6, run(0, 5)},
        {"the clip on both sides", 0, 10, 20, 30, 0, 50, 5, 12, join({untouched(5), run(5, 9), {10, 11}})},
        {"an empty middle drawn wider reads on from x1", 0, 10, 10, 20, 0, 25, 0, 80,
         join({run(0, 9), run(10, 14), run(10, 19)})},
        {"the clip keeps what the empty middle reads", 0, 10, 10, 20, -12, 25, 0, 80, join({run(12, 14), run(10, 19)})},
        {"a right clip cuts it from its far end", 0, 10, 10, 20, 0, 25, 0, 11, run(0, 10)},
        {"and it stops at the bitmap's edge", 20, 25, 25, 30, 0, 20, 0, 80,
         join({run(20, 24), run(25, 29), untouched(5), run(25, 29)})},
        {"a region inside the bitmap", 4, 6, 8, 12, 2, 10, 0, 80,
         join({untouched(2), {4, 5}, {6, 7, 6, 7}, run(8, 11)})},
    };
    for (const Case& c : cases) {
        std::vector<int> want = c.want;
        want.resize(80, -1);
        EXPECT_EQ(draw_columns(c.a0, c.a1, c.a2, c.a3, c.pos, c.width, c.lo, c.hi), want) << c.what;
    }
}

TEST(Picture, MiddleRowsWrapAndShiftDoublesPixels) {
    // Rows: head 0..1, middle 2..3, tail 4..5 of a 6 x 6 bitmap at shift 1: the points are in
    // half pixels, so every bitmap pixel is a 2 x 2 block.
    const Picture picture(SharedBitmap(numbered(6, 6)), {0, 0}, {4, 4}, {8, 8}, {12, 12}, false, 1);
    RenderSurface target({12, 12});
    picture.draw(target, {0, 0}, {12, 12}, CopyOp());
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            ASSERT_EQ(target.target->row(y)[x], (y / 2) * 256 + x / 2) << x << "," << y;
        }
    }
    // Taller than natural: the middle rows 4..7 (bitmap rows 2, 3) repeat.
    RenderSurface tall({12, 16});
    picture.draw(tall, {0, 0}, {12, 16}, CopyOp());
    const int rows[] = {0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3, 4, 4, 5, 5};
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(tall.target->row(y)[0], rows[y] * 256) << y;
    }
}

TEST(Picture, PointsOutsideTheBitmapNeverReadOutsideIt) {
    RenderSurface target({40, 40});
    target.fill({0, 0}, {40, 40}, SolidFillOp(BLANK));
    // The default picture: all points 0 over the 1 x 1 empty bitmap, drawn large, shows that one
    // pixel at its corner and reads nothing past it.
    Picture().draw(target, {0, 0}, {40, 40}, CopyOp());
    EXPECT_EQ(target.target->row(0)[0], empty_bitmap().surface()->pixels[0]);
    EXPECT_EQ(target.target->row(0)[1], BLANK);
    EXPECT_EQ(target.target->row(1)[0], BLANK);
    EXPECT_EQ(target.target->row(20)[20], BLANK);
    target.fill({0, 0}, {1, 1}, SolidFillOp(BLANK));
    // Points past a 4 x 4 bitmap leave those parts undrawn.
    const Picture wide(SharedBitmap(numbered(4, 4)), {0, 0}, {2, 2}, {3, 3}, {30, 30}, false, 0);
    wide.draw(target, {0, 0}, {40, 40}, CopyOp());
    EXPECT_EQ(target.target->row(0)[0], 0);
    EXPECT_EQ(target.target->row(0)[39], BLANK);
    EXPECT_EQ(target.target->row(39)[0], BLANK);
    // Disordered points and a clip reaching past the target draw nothing outside.
    const Picture twisted(SharedBitmap(numbered(4, 4)), {3, 0}, {1, 0}, {2, 4}, {4, 4}, false, 0);
    twisted.draw(target, {0, 0}, {40, 40}, CopyOp());
    target.clip_min = {-10, -10};
    target.clip_max = {100, 100};
    Picture(SharedBitmap(numbered(4, 4)), {0, 0}, {1, 1}, {3, 3}, {4, 4}, false, 0)
        .draw(target, {-5, -5}, {80, 80}, CopyOp());
    EXPECT_EQ(target.target->row(39)[39], 2 * 256 + 2);  // the middle stretch [1, 3) tiled from -5
}

TEST(Picture, MissingArtDrawsTheDefaultBitmap) {
    TempDevice device;
    const Picture missing = load_565(u"\\skins\\bin\\missing");
    ASSERT_EQ(missing, default_picture());
    // Wherever the picture lands and whatever the clip, the one pixel shows at the corner.
    const struct {
        Point pos;
        Point clip_min;
        bool shown;
    } cases[] = {{{5, 7}, {0, 0}, true}, {{-1, 7}, {0, 0}, false}, {{5, 7}, {6, 0}, false}, {{0, 0}, {0, 0}, true}};
    for (const auto& c : cases) {
        RenderSurface target({16, 16});
        target.fill({0, 0}, {16, 16}, SolidFillOp(BLANK));
        target.set_clip(c.clip_min, {16, 16});
        missing.draw(target, c.pos, {8, 8}, CopyOp());
        int drawn = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                drawn += target.target->row(y)[x] != BLANK ? 1 : 0;
            }
        }
        EXPECT_EQ(drawn, c.shown ? 1 : 0) << c.pos.x << "," << c.pos.y;
        if (c.shown) {
            EXPECT_EQ(target.target->row(c.pos.y)[c.pos.x], empty_bitmap().surface()->pixels[0]);
        }
    }
}

TEST(Picture, SharingCountsAndComparison) {
    const LONG empty_before = empty_bitmap().use_count();
    {
        Picture a;
        EXPECT_EQ(a.bitmap, empty_bitmap());
        EXPECT_EQ(empty_bitmap().use_count(), empty_before + 1);
        EXPECT_EQ(a, default_picture());
    }
    EXPECT_EQ(empty_bitmap().use_count(), empty_before);

    Picture photo = picture_from_surface(numbered(5, 3));
    EXPECT_EQ(photo.p0, (Point{0, 0}));
    EXPECT_EQ(photo.p1, (Point{0, 0}));
    EXPECT_EQ(photo.p2, (Point{5, 3}));
    EXPECT_EQ(photo.p3, (Point{5, 3}));
    EXPECT_EQ(photo.bitmap.use_count(), 1);
    Picture copy = photo;
    EXPECT_EQ(copy, photo);
    EXPECT_EQ(photo.bitmap.use_count(), 2);
    copy = copy;  // self-assignment keeps the bitmap
    EXPECT_EQ(photo.bitmap.use_count(), 2);
    copy.flag = true;
    EXPECT_EQ(copy, photo);  // the flag is not compared
    copy.shift = 1;
    EXPECT_FALSE(copy == photo);
    copy = Picture();
    EXPECT_EQ(photo.bitmap.use_count(), 1);
    EXPECT_FALSE(photo == Picture());
    EXPECT_EQ(photo.bitmap.get()->size(), (Point{5, 3}));
}

}  // namespace
