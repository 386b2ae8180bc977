#include "framework/graphics/render_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/graphics/picture.h"
#include "framework/graphics/pixel_ops.h"

namespace {

// A bitmap whose pixel (x, y) holds y * 256 + x.
std::unique_ptr<Surface565> numbered(int w, int h) {
    std::unique_ptr<Surface565> s(create_memory_surface(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Values name one pixel only up to 256 x 256: column 256 would read as column 0 of the
            // next row, and the cast wraps from row 256 on.
            s->row(y)[x] = static_cast<std::uint16_t>(y * 256 + x);
        }
    }
    return s;
}

std::unique_ptr<Surface565> filled(int w, int h, std::uint16_t value) {
    std::unique_ptr<Surface565> s(create_memory_surface(w, h));
    for (int y = 0; y < h; ++y) {
        std::fill(s->row(y), s->row(y) + w, value);
    }
    return s;
}

std::uint16_t at(const Surface565& s, int x, int y) { return s.row(y)[x]; }

TEST(RenderSurface, EmptyAndViewsCountNoPixels) {
    const std::int32_t before = allocated_pixels();
    {
        RenderSurface empty;
        EXPECT_EQ(empty.size(), (Point{0, 0}));
        EXPECT_EQ(empty.clip_max, (Point{0, 0}));
        auto bitmap = filled(30, 20, 0);
        RenderSurface view = RenderSurface::wrap(bitmap.get());
        EXPECT_EQ(view.clip_max, (Point{30, 20}));
        EXPECT_EQ(view.size(), (Point{30, 20}));
        EXPECT_EQ(view.owned, nullptr);
        // This constructor, unlike set_clip, does not cut the range to the 30 x 20 bitmap, so x
        // may run from -4 to 99.
        RenderSurface other(bitmap.get(), {-4, 2}, {99, 5});
        EXPECT_EQ(other.clip_min, (Point{-4, 2}));  // taken as given
        // A view made to own a bitmap counts only what it owns.
        EXPECT_TRUE(other.recreate({3, 3}));
        EXPECT_EQ(allocated_pixels(), before + 9);
    }
    EXPECT_EQ(allocated_pixels(), before);
}

TEST(RenderSurface, RecreateAndReleaseKeepTheCount) {
    const std::int32_t before = allocated_pixels();
    RenderSurface s({10, 20});
    EXPECT_EQ(allocated_pixels(), before + 200);
    Surface565* first = s.target;
    s.target->row(3)[4] = 0xABCD;
    EXPECT_FALSE(s.recreate({10, 20}));
    EXPECT_EQ(s.target, first);
    EXPECT_EQ(at(*s.target, 4, 3), 0xABCD);
    EXPECT_TRUE(s.recreate({5, 5}));
    EXPECT_EQ(s.clip_max, (Point{5, 5}));
    EXPECT_EQ(allocated_pixels(), before + 25);
    const std::unique_ptr<Surface565> released = s.release();
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(released->width, 5);
    EXPECT_EQ(s.size(), (Point{0, 0}));
    EXPECT_EQ(s.clip_max, (Point{0, 0}));
    EXPECT_EQ(allocated_pixels(), before);
    EXPECT_FALSE(s.recreate({0, 0}));
    EXPECT_EQ(s.release(), nullptr);
    EXPECT_EQ(allocated_pixels(), before);
    // A size that cannot be made leaves no bitmap and draws nothing.
    RenderSurface bad({-1, 5});
    EXPECT_EQ(bad.target, nullptr);
    bad.fill({0, 0}, {5, 5}, SolidFillOp(1));
    EXPECT_EQ(allocated_pixels(), before);
}

TEST(RenderSurface, SwapMovesOwnershipWithTheBitmap) {
    const std::int32_t before = allocated_pixels();
    auto a = std::make_unique<RenderSurface>(Point{4, 4});
    RenderSurface b({8, 2});
    Surface565* first = a->target;
    a->swap(b);
    EXPECT_EQ(b.target, first);
    EXPECT_EQ(b.owned.get(), first);
    EXPECT_EQ(b.clip_max, (Point{4, 4}));
    a.reset();  // ends the 8 x 2 bitmap, not the one b draws into
    EXPECT_EQ(allocated_pixels(), before + 16);
    b.fill({0, 0}, {4, 4}, SolidFillOp(0x1111));
    EXPECT_EQ(at(*b.target, 3, 3), 0x1111);
}

TEST(RenderSurface, SetClipCutsToTheBitmap) {
    RenderSurface s({240, 320});
    s.set_clip({-5, -5}, {10000, 10000});
    EXPECT_EQ(s.clip_min, (Point{0, 0}));
    EXPECT_EQ(s.clip_max, (Point{240, 320}));
    // Only x is reversed, 50 to 40, while y would span 50 to 60; being empty on one axis still
    // collapses both onto the minimum corner.
    s.set_clip({50, 50}, {40, 60});
    EXPECT_EQ(s.clip_min, (Point{50, 50}));
    EXPECT_EQ(s.clip_max, (Point{50, 50}));
    RenderSurface empty;
    empty.set_clip({1, 1}, {5, 5});
    EXPECT_EQ(empty.clip_max, (Point{0, 0}));
}

TEST(RenderSurface, ClipScopesNestAndRestore) {
    RenderSurface s({100, 100});
    s.fill({0, 0}, {100, 100}, SolidFillOp(0));
    {
        ClipScope outer(s, {10, 10}, {50, 50});
        EXPECT_EQ(s.clip_depth, 1);
        EXPECT_EQ(s.clip_min, (Point{10, 10}));
        EXPECT_EQ(s.clip_max, (Point{60, 60}));
        {
            // The arguments are a position and a size: x 40 to 140 and y 0 to 30, cut by the outer
            // 10 to 60, leave (40, 10) to (60, 30).
            ClipScope inner(s, {40, 0}, {100, 30});
            EXPECT_EQ(s.clip_depth, 2);
            EXPECT_EQ(s.clip_min, (Point{40, 10}));
            EXPECT_EQ(s.clip_max, (Point{60, 30}));
            {
                ClipScope miss(s, {0, 70}, {10, 10});
                EXPECT_EQ(s.clip_max, s.clip_min);
                s.fill({0, 0}, {100, 100}, SolidFillOp(7));
                // This pixel lies inside the inner clip, so it would turn 7 if an empty
                // intersection fell back to the enclosing clip.
                EXPECT_EQ(at(*s.target, 50, 20), 0);
            }
        }
        EXPECT_EQ(s.clip_min, (Point{10, 10}));
        EXPECT_EQ(s.clip_max, (Point{60, 60}));
    }
    EXPECT_EQ(s.clip_depth, 0);
    EXPECT_EQ(s.clip_max, (Point{100, 100}));
}

TEST(RenderSurfaceDeathTest, ResizeOrReleaseUnderAClipIsFatal) {
    EXPECT_EXIT(
        {
            RenderSurface s({10, 10});
            ClipScope scope(s, {0, 0}, {5, 5});
            s.recreate({20, 20});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            RenderSurface s({10, 10});
            ClipScope scope(s, {0, 0}, {5, 5});
            s.release();
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(RenderSurface, FillRectCutsToClipAndBitmap) {
    auto bitmap = filled(20, 10, 0);
    // From x -5 a width of 12 ends at 7, leaving columns 0 to 6. The clip is larger than the
    // bitmap, so the bitmap's own edges must also bound the writes.
    fill_rect(bitmap.get(), -5, 2, 12, 3, {0, 0}, {100, 100}, SolidFillOp(9));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(at(*bitmap, x, y), x < 7 && y >= 2 && y < 5 ? 9 : 0) << x << "," << y;
        }
    }
    fill_rect(bitmap.get(), 0, 0, 0, 5, {0, 0}, {20, 10}, SolidFillOp(1));
    fill_rect(bitmap.get(), 0, 0, 20, 10, {15, 5}, {12, 8}, SolidFillOp(1));
    EXPECT_EQ(at(*bitmap, 0, 0), 0);
    EXPECT_EQ(at(*bitmap, 15, 5), 0);
}

TEST(RenderSurface, BlitCutsAtEverySide) {
    auto src = numbered(10, 10);
    auto dst = filled(240, 320, 0xFFFF);
    blit(dst.get(), -3, 2, 10, 10, src.get(), 0, 0, {0, 0}, {240, 320}, CopyOp());
    for (int x = 0; x < 8; ++x) {
        // Starting at -3 drops three columns and moves the source start with them: destination 0
        // shows source 3, and 10 - 3 = 7 columns are drawn.
        EXPECT_EQ(at(*dst, x, 2), x < 7 ? x + 3 : 0xFFFF) << x;
    }
    EXPECT_EQ(at(*dst, 0, 11), 9 * 256 + 3);
    EXPECT_EQ(at(*dst, 0, 12), 0xFFFF);

    auto small = filled(8, 8, 0xFFFF);
    blit(small.get(), 0, 0, 20, 20, src.get(), 6, 5, {0, 0}, {8, 8}, CopyOp());  // past the source
    EXPECT_EQ(at(*small, 3, 4), 9 * 256 + 9);
    EXPECT_EQ(at(*small, 4, 4), 0xFFFF);
    EXPECT_EQ(at(*small, 0, 5), 0xFFFF);
    // A clip outside the bitmap is cut to it.
    blit(small.get(), 0, 0, 10, 10, src.get(), -2, -2, {-10, -10}, {500, 500}, CopyOp());
    // The negative source start is raised to 0 without shifting the destination; a shift by 2
    // would have put source (5, 5) here.
    EXPECT_EQ(at(*small, 7, 7), 7 * 256 + 7);
}

// Row by row, as the operation sees a blit of the whole rows of src onto dst at row dy.
void blit_rows_by_hand(Surface565& dst, int dy, const Surface565& src, const BlendOp565& op) {
    // Rows are cut at the bottom of dst, but the column count comes from src alone, so dst must be
    // at least as wide.
    for (int y = 0; y < src.height && y + dy < dst.height; ++y) {
        op.span(dst.row(y + dy), dst.row(y + dy) + src.width, src.row(y), 0, y);
    }
}

bool same_pixels(const Surface565& a, const Surface565& b) {
    for (int y = 0; y < a.height; ++y) {
        if (!std::equal(a.row(y), a.row(y) + a.width, b.row(y))) {
            return false;
        }
    }
    return true;
}

TEST(RenderSurface, BlitOfWholeRowsMatchesRowByRow) {
    // Width 8 keeps the rows contiguous (one block), width 7 pads each row (row by row).
    const Picture mask = picture_from_surface(numbered(8, 6));
    const CopyOp copy;
    const KeyedCopyOp keyed;
    const ShapeMaskOp shape;
    const ChangeMarkOp change;
    const AlphaOp alpha(128);
    const MaskOp masked(mask);
    for (const BlendOp565* op :
         std::initializer_list<const BlendOp565*>{&copy, &keyed, &shape, &change, &alpha, &masked}) {
        for (int width : {8, 7}) {
            auto src = numbered(width, 6);
            src->row(2)[3] = KEY_565;
            auto dst = filled(width, 6, 0x0861);
            auto want = filled(width, 6, 0x0861);
            blit(dst.get(), 0, 0, width, 6, src.get(), 0, 0, {0, 0}, {width, 6}, *op);
            blit_rows_by_hand(*want, 0, *src, *op);
            EXPECT_TRUE(same_pixels(*dst, *want)) << "width " << width;
        }
    }
    // A bitmap drawn onto itself one row lower keeps the row-by-row result.
    auto self = numbered(8, 6);
    auto want = numbered(8, 6);
    blit(self.get(), 0, 1, 8, 6, self.get(), 0, 0, {0, 0}, {8, 6}, copy);
    for (int y = 0; y + 1 < 6; ++y) {
        std::copy(want->row(y), want->row(y) + 8, want->row(y + 1));
    }
    EXPECT_TRUE(same_pixels(*self, *want));
}

TEST(RenderSurface, BlitScaledStepsInFixedPoint) {
    auto src = numbered(10, 10);
    auto dst = filled(20, 20, 0xFFFF);
    blit_scaled(dst.get(), 0, 0, 20, 20, src.get(), 0, 0, 10, 10, {0, 0}, {20, 20}, CopyOp());
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(at(*dst, x, y), (y / 2) * 256 + x / 2);
        }
    }
    // 100 x 200 into 50 x 50: every second column of every fourth row.
    auto tall = numbered(100, 200);
    auto out = filled(50, 50, 0);
    blit_scaled(out.get(), 0, 0, 50, 50, tall.get(), 0, 0, 100, 200, {0, 0}, {50, 50}, CopyOp());
    EXPECT_EQ(at(*out, 3, 5), static_cast<std::uint16_t>(20 * 256 + 6));
    EXPECT_EQ(at(*out, 49, 49), static_cast<std::uint16_t>(196 * 256 + 98));
    // Cut on the left and top: the positions move on by whole steps.
    auto cut = filled(20, 20, 0xFFFF);
    blit_scaled(cut.get(), -3, -1, 20, 20, src.get(), 0, 0, 10, 10, {0, 0}, {20, 20}, CopyOp());
    // The step is 10 / 20 = 0.5, so column 3 sits at 1.5 and row 1 at 0.5, which truncate to
    // source (1, 0). Restarting at the cut edge would give (0, 0).
    EXPECT_EQ(at(*cut, 0, 0), 0 * 256 + 1);  // destination column 3 of row 1
    EXPECT_EQ(at(*cut, 16, 18), 9 * 256 + 9);
    EXPECT_EQ(at(*cut, 17, 0), 0xFFFF);
}

TEST(RenderSurface, BlitScaledRefusesBadSources) {
    auto src = numbered(10, 10);
    auto dst = filled(20, 20, 0xFFFF);
    // Where blit cuts a source rectangle to the bitmap, blit_scaled draws nothing if it is empty
    // or leaves the source: in the first case 1 + 10 passes the 10 columns.
    const struct {
        int sx, sy, sw, sh;
    } cases[] = {{1, 0, 10, 10}, {0, 0, 11, 10}, {0, 1, 10, 10}, {-1, 0, 5, 5}, {0, 0, 0, 10}, {0, 0, 10, 0}};
    for (const auto& c : cases) {
        blit_scaled(dst.get(), 0, 0, 20, 20, src.get(), c.sx, c.sy, c.sw, c.sh, {0, 0}, {20, 20}, CopyOp());
        EXPECT_EQ(at(*dst, 0, 0), 0xFFFF) << c.sx << " " << c.sw;
    }
    // A clip reaching past the bitmap draws only inside it.
    blit_scaled(dst.get(), 0, 0, 40, 40, src.get(), 0, 0, 10, 10, {-5, -5}, {400, 400}, CopyOp());
    EXPECT_EQ(at(*dst, 19, 19), 4 * 256 + 4);
}

TEST(RenderSurface, DrawToCopiesTheWholeBitmapThroughTheOperation) {
    RenderSurface from({4, 4});
    from.fill({0, 0}, {4, 4}, SolidFillOp(0x0100));
    from.fill({1, 1}, {1, 1}, SolidFillOp(KEY_565));
    RenderSurface to({6, 6});
    to.fill({0, 0}, {6, 6}, SolidFillOp(0));
    // Offset by 2, the key pixel (1, 1) falls on (3, 3) and lets the 0 beneath show, while source
    // (3, 3) reaches (5, 5).
    from.draw_to(to, {2, 2}, KeyedCopyOp());
    EXPECT_EQ(at(*to.target, 2, 2), 0x0100);
    EXPECT_EQ(at(*to.target, 3, 3), 0);  // keyed
    EXPECT_EQ(at(*to.target, 5, 5), 0x0100);
    EXPECT_EQ(at(*to.target, 1, 1), 0);
    from.draw_scaled_to(to, {0, 0}, {2, 2}, CopyOp());
    EXPECT_EQ(at(*to.target, 0, 0), 0x0100);
    // Neither side without a bitmap draws anything or fails.
    RenderSurface empty;
    from.draw_to(empty, {0, 0}, CopyOp());
    from.draw_scaled_to(empty, {0, 0}, {3, 3}, CopyOp());
    empty.draw_to(to, {0, 0}, CopyOp());
    EXPECT_EQ(at(*to.target, 5, 5), 0x0100);
}

TEST(Geometry, NumberHelpers) {
    // The result lies in 0 to b - 1, unlike C++'s own remainder: -7 % 5 is -2, but 3 is wanted
    // here.
    const std::tuple<int, int, int> mods[] = {{-1, 5, 4}, {-5, 5, 0}, {5, 5, 0}, {7, 5, 2}, {-7, 5, 3}};
    for (auto [a, b, want] : mods) {
        EXPECT_EQ(positive_modulo(a, b), want) << a;
    }
    double v = 0.0;
    // Each call moves v by at most the step and returns true once the target is reached: 0.4, then
    // 0.8, then 1.2 held at 1.0. Moving down takes a positive step too.
    EXPECT_FALSE(approach_value(v, 1.0, 0.4));
    EXPECT_DOUBLE_EQ(v, 0.4);
    EXPECT_FALSE(approach_value(v, 1.0, 0.4));
    EXPECT_TRUE(approach_value(v, 1.0, 0.4));
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_TRUE(approach_value(v, 1.0, 0.4));  // already there
    EXPECT_DOUBLE_EQ(v, 1.0);
    v = 1.0;
    EXPECT_FALSE(approach_value(v, 0.0, 0.25));
    EXPECT_DOUBLE_EQ(v, 0.75);
    EXPECT_EQ(point_max({1, 5}, {3, 2}), (Point{3, 5}));
    EXPECT_EQ(point_min({1, 5}, {3, 2}), (Point{1, 2}));
    EXPECT_EQ(abs_value(-2.5), 2.5);
}

}  // namespace
