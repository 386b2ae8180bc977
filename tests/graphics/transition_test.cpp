#include "framework/graphics/transition.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/graphics/pixel_ops.h"

namespace {

// A w x h picture whose pixel (x, y) is base + 16 * y + x, marked opaque.
void paint_picture(RenderSurface& s, Point size, std::uint16_t base) {
    s.recreate(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            s.target->row(y)[x] = static_cast<std::uint16_t>((base + 16 * y + x) | DRAWN_BIT);
}

std::uint16_t old_px(int x, int y) { return static_cast<std::uint16_t>((0x1000 + 16 * y + x) | DRAWN_BIT); }
std::uint16_t new_px(int x, int y) { return static_cast<std::uint16_t>((0x4000 + 16 * y + x) | DRAWN_BIT); }
constexpr std::uint16_t BLANK = 0x0001;

std::uint16_t at(const RenderSurface& s, int x, int y) { return s.target->row(y)[x]; }

// Draws a transition started on w x h pictures (the new one new_size when given) at progress p
// into the target at offset.
void draw_frame(Transition& t, Point size, double p, RenderSurface& target, Point offset, Point new_size = {0, 0}) {
    RenderSurface old_pic;
    RenderSurface new_pic;
    paint_picture(old_pic, size, 0x1000);
    paint_picture(new_pic, new_size == Point{0, 0} ? size : new_size, 0x4000);
    t.start(&old_pic, 1, &new_pic);
    EXPECT_EQ(old_pic.target, nullptr) << "the snapshots are taken whole";
    t.progress = p;
    t.draw(target, offset);
}

// The same into a new BLANK target of the given size, which it returns.
std::unique_ptr<RenderSurface> frame(Transition& t, Point size, double p, Point target_size, Point offset,
                                     Point new_size = {0, 0}) {
    auto target = std::make_unique<RenderSurface>(target_size);
    target->fill({0, 0}, target_size, SolidFillOp(BLANK));
    draw_frame(t, size, p, *target, offset, new_size);
    return target;
}

// The same into a target that is the clip of a larger bitmap with a guard band of GUARD pixels
// all round it; returns how many pixels of the band were written.
int guard_band_writes(Transition& t, Point size, double p, Point target_size, Point offset, Point new_size = {0, 0}) {
    constexpr int GUARD = 8;
    constexpr std::uint16_t GUARD_PX = 0xA5A5;
    const Point band{GUARD, GUARD};
    RenderSurface bitmap(target_size + band + band);
    bitmap.fill({0, 0}, bitmap.size(), SolidFillOp(GUARD_PX));
    RenderSurface target(bitmap.target, band, band + target_size);
    target.fill(band, target_size, SolidFillOp(BLANK));
    draw_frame(t, size, p, target, offset + band, new_size);
    int writes = 0;
    for (int y = 0; y < bitmap.size().y; ++y)
        for (int x = 0; x < bitmap.size().x; ++x) {
            const bool inside = x >= GUARD && x < GUARD + target_size.x && y >= GUARD && y < GUARD + target_size.y;
            writes += !inside && at(bitmap, x, y) != GUARD_PX ? 1 : 0;
        }
    return writes;
}

// Each pixel of a 4 x 4 frame drawn at (0, 0), checked against a rule.
void expect_frame(const RenderSurface& s, const std::function<std::uint16_t(int, int)>& rule, const char* what) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(s, x, y), rule(x, y)) << what << " at " << x << "," << y;
}

// A transition's first frame on 4 x 4 pictures shows the old picture, its middle one follows the
// rule, its last shows the new picture.
void expect_first_middle_last(Transition& t, const std::function<std::uint16_t(int, int)>& middle) {
    expect_frame(*frame(t, {4, 4}, 0.0, {4, 4}, {0, 0}), old_px, "first");
    expect_frame(*frame(t, {4, 4}, 0.5, {4, 4}, {0, 0}), middle, "middle");
    expect_frame(*frame(t, {4, 4}, 1.0, {4, 4}, {0, 0}), new_px, "last");
}

TEST(Transition, RunsForAFifthOfASecondAndFreesItsSnapshots) {
    auto t = make_transition(u"scale");
    RenderSurface a({2, 2});
    RenderSurface b({2, 2});
    t->start(&a, 1, &b);
    EXPECT_EQ(t->progress, 0.0);
    t->update(0.1);
    EXPECT_DOUBLE_EQ(t->progress, 0.5);
    EXPECT_TRUE(t->running());
    t->update(0.1);
    EXPECT_EQ(t->progress, 1.0);
    EXPECT_EQ(t->direction, 0);
    EXPECT_EQ(t->old_picture.target, nullptr);
    EXPECT_EQ(t->new_picture.target, nullptr);

    t->start(nullptr, -1, nullptr);
    EXPECT_EQ(t->progress, 1.0) << "backwards starts at the end";
    t->update(0.25);
    EXPECT_EQ(t->progress, 0.0);
    EXPECT_FALSE(t->running());

    auto pop = make_transition(u"pop");
    pop->start(nullptr, 1, nullptr);
    pop->update(0.2);
    EXPECT_DOUBLE_EQ(pop->progress, 0.5) << "pop runs at half speed";
}

TEST(Transition, KeywordsMakeTheirKinds) {
    EXPECT_NE(dynamic_cast<ScaleTransition*>(make_transition(u"scale").get()), nullptr);
    EXPECT_NE(dynamic_cast<PopTransition*>(make_transition(u"pop").get()), nullptr);
    EXPECT_NE(dynamic_cast<FlipTransition*>(make_transition(u"flip").get()), nullptr);
    const char16_t* sides[] = {u"right", u"bottom", u"left", u"top"};
    for (int i = 0; i < 4; ++i) {
        auto t = make_transition(sides[i]);
        auto* slide = dynamic_cast<SlideTransition*>(t.get());
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->side, i);
        std::unique_ptr<Transition> copy(t->clone());
        EXPECT_EQ(dynamic_cast<SlideTransition*>(copy.get())->side, i);
        EXPECT_FALSE(copy->running());
    }
    for (const char16_t* none : {u"Scale", u"", u"zoom", u"flip "})
        EXPECT_EQ(make_transition(none), nullptr);
    EXPECT_DOUBLE_EQ(make_transition(u"flip")->speed, 0.5);
    ZoomTransition zoom({7, 8});
    std::unique_ptr<Transition> zoom_copy(zoom.clone());
    EXPECT_EQ(dynamic_cast<ZoomTransition*>(zoom_copy.get())->point, (Point{7, 8}));
}

TEST(Transition, ScalePointTruncatesTowardsZero) {
    EXPECT_EQ(scale_point({7, -7}, 0.5), (Point{3, -3}));
    EXPECT_EQ(scale_point({240, 320}, 0.25), (Point{60, 80}));
}

TEST(Transition, ScaleGrowsFromTheCentre) {
    ScaleTransition t;
    expect_first_middle_last(t, [](int x, int y) { return x == 1 && y == 1 ? new_px(0, 0) : old_px(x, y); });
}

TEST(Transition, PopOvershootsAndSettles) {
    PopTransition t;
    expect_frame(*frame(t, {4, 4}, 0.0, {4, 4}, {0, 0}), old_px, "first");
    // At 0.5 the factor is about 1.21: a 10 x 10 picture is drawn 12 x 12, one pixel beyond each edge.
    const auto middle = frame(t, {10, 10}, 0.5, {20, 20}, {5, 5});
    EXPECT_EQ(at(*middle, 3, 3), BLANK);
    EXPECT_NE(at(*middle, 4, 4), BLANK);
    EXPECT_NE(at(*middle, 15, 15), BLANK);
    EXPECT_EQ(at(*middle, 16, 16), BLANK);
    const auto last = frame(t, {10, 10}, 1.0, {20, 20}, {5, 5});
    EXPECT_EQ(at(*last, 4, 4), BLANK);
    EXPECT_EQ(at(*last, 5, 5), new_px(0, 0));
    EXPECT_EQ(at(*last, 14, 14), new_px(9, 9));
}

TEST(Transition, SlideEntersFromItsSide) {
    SlideTransition right(0);
    expect_first_middle_last(right, [](int x, int y) { return x < 2 ? old_px(x + 2, y) : new_px(x - 2, y); });
    SlideTransition top(3);
    expect_frame(
        *frame(top, {4, 4}, 0.5, {4, 4}, {0, 0}),
        [](int x, int y) { return y < 2 ? new_px(x, y + 2) : old_px(x, y - 2); }, "top middle");

    // 240 wide at 0.25: the new picture at x 180, the old at -60; nothing outside the rectangle.
    const auto wide = frame(right, {240, 1}, 0.25, {250, 1}, {0, 0});
    EXPECT_EQ(at(*wide, 0, 0), old_px(60, 0));
    EXPECT_EQ(at(*wide, 180, 0), new_px(0, 0));
    EXPECT_EQ(at(*wide, 245, 0), BLANK);
}

TEST(Transition, ZoomTravelsFromItsPoint) {
    ZoomTransition t({4, 4});
    expect_first_middle_last(t, [](int x, int y) { return x == 3 && y == 3 ? new_px(0, 0) : old_px(x, y); });
}

TEST(Transition, FlipTurnsTheCardOver) {
    FlipTransition t;
    expect_frame(*frame(t, {4, 4}, 0.0, {4, 4}, {0, 0}), old_px, "first");
    EXPECT_FALSE(t.show_new_face);
    expect_frame(*frame(t, {4, 4}, 1.0, {4, 4}, {0, 0}), new_px, "last");
    EXPECT_TRUE(t.show_new_face);
    const auto middle = frame(t, {8, 8}, 0.5, {8, 8}, {0, 0});
    int drawn_rows = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (at(*middle, x, y) != BLANK) {
                ++drawn_rows;
                break;
            }
    EXPECT_LE(drawn_rows, 1) << "edge-on, nearly nothing is drawn";
}

TEST(Transition, FlipStaysInsideItsTarget) {
    FlipTransition t;
    // Pictures under 2 pixels high have no card: nothing is drawn, nothing divides by zero.
    for (const Point flat : {Point{4, 1}, Point{1, 1}}) {
        const auto target = frame(t, flat, 0.3, {4, 4}, {0, 0});
        expect_frame(
            *target, [](int, int) { return BLANK; }, "flat");
    }
    const auto small = frame(t, {6, 6}, 0.0, {2, 2}, {-2, -2});
    EXPECT_EQ(at(*small, 0, 0), old_px(2, 2));
    EXPECT_EQ(at(*small, 1, 1), old_px(3, 3));
    // Every frame of every shape writes nothing around its target.
    const struct {
        const char* what;
        Point size, target, offset, new_size;
    } cases[] = {
        {"flat", {4, 1}, {4, 4}, {0, 0}, {0, 0}},
        {"one pixel", {1, 1}, {4, 4}, {0, 0}, {0, 0}},
        {"a target smaller than the picture, off its corner", {6, 6}, {2, 2}, {-2, -2}, {0, 0}},
        {"the picture past the far corner", {6, 6}, {4, 4}, {3, 3}, {0, 0}},
        {"the picture as large as the target", {8, 8}, {8, 8}, {0, 0}, {0, 0}},
        {"an old picture much taller than the new one", {4, 40}, {4, 4}, {0, 0}, {4, 4}},
        {"a new picture much wider than the old one", {4, 4}, {4, 4}, {0, 0}, {40, 4}},
    };
    for (const auto& c : cases)
        for (const double p : {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1.0})
            EXPECT_EQ(guard_band_writes(t, c.size, p, c.target, c.offset, c.new_size), 0) << c.what << " at " << p;
}

}  // namespace
