#include "framework/skin/layout.h"

#include <gtest/gtest.h>

#include "framework/skin/element.h"
#include "framework/skin/listeners.h"

namespace {

// A parent of width 100 at x 0 with one child of measured preferred width m.
struct Placement {
    AnchorMode mode;
    // a is the border on the low side of the child and b the border on the high side; both are
    // subtracted from the parent's width.
    std::int32_t a;
    std::int32_t b;
    std::int32_t m;
    std::int32_t parent_x;
    std::int32_t x;
    std::int32_t width;
};

class PlacementTable : public testing::TestWithParam<Placement> {};

TEST_P(PlacementTable, PlacesTheChild) {
    const Placement c = GetParam();
    Element parent;
    auto* child = new Element();
    child->anchor_x = c.mode;
    child->border_min = {c.a, 0};
    child->border_max = {c.b, 0};
    child->design_size = {c.m, 0};
    parent.insert_child(std::unique_ptr<Element>(child), 0, nullptr, {}, u"node");
    parent.set_horizontal(c.parent_x, 100);
    EXPECT_EQ(child->x, c.x);
    EXPECT_EQ(child->width, c.width);
}

// With width 100 and borders of 10, MAX_SIDE puts a child of 50 at 100 - 10 - 50 = 40. CENTER
// halves the free space: 100 - 10 - 50 - 10 = 30, so the offset is 10 + 15 = 25. BOTH_SIDE ignores
// the measure and takes 100 - 10 - 10 = 80; with borders of 60 that would be -20, and the width
// stops at 0.
INSTANTIATE_TEST_SUITE_P(
    Anchors, PlacementTable,
    testing::Values(Placement{AnchorMode::MIN_SIDE, 10, 10, 50, 0, 10, 50},
                    Placement{AnchorMode::MAX_SIDE, 10, 10, 50, 0, 40, 50},
                    Placement{AnchorMode::BOTH_SIDE, 10, 10, 50, 0, 10, 80},
                    Placement{AnchorMode::CENTER, 10, 10, 50, 0, 25, 50},
                    Placement{AnchorMode::CENTER, 10, 10, 75, 0, 12, 75},  // 100 - 10 - 75 - 10 = 5: offset a + 2
                    Placement{AnchorMode::RATIO, 10, 10, 90, 0, 10, 80},
                    Placement{AnchorMode::MIN_SIDE, 10, 10, 150, 0, 10, 90},           // cut to P - a
                    Placement{AnchorMode::MIN_SIDE_NO_SIZE, 10, 10, 150, 0, 10, 150},  // overflows
                    Placement{AnchorMode::MAX_SIDE, 10, 10, 150, 0, 0, 90},            // size P - b, offset 0
                    Placement{AnchorMode::MAX_SIDE_NO_SIZE, 10, 10, 50, 0, 40, 50},
                    Placement{AnchorMode::BOTH_SIDE_NO_SIZE, 10, 10, 50, 0, 10, 80},
                    Placement{AnchorMode::BOTH_SIDE, 60, 60, 50, 0, 60, 0},       // borders wider than the parent
                    Placement{AnchorMode::MIN_SIDE, 10, 10, 50, 300, 310, 50}));  // form coordinates

TEST(Layout, KeywordsAreWholeAndCaseSensitive) {
    EXPECT_EQ(parse_anchor_mode(u"CENTER"), AnchorMode::CENTER);
    EXPECT_EQ(parse_anchor_mode(u"BOTH_SIDE_NO_SIZE"), AnchorMode::BOTH_SIDE_NO_SIZE);
    EXPECT_FALSE(parse_anchor_mode(u"center"));
    EXPECT_FALSE(parse_anchor_mode(u"CENTER "));
    // This text begins with one valid keyword and is the beginning of another, so neither kind of
    // partial match may be accepted.
    EXPECT_FALSE(parse_anchor_mode(u"MIN_SIDE_NO"));
    EXPECT_FALSE(parse_anchor_mode(u""));
    // The round trip over the values 0 to 7 also shows that no two of these modes share a keyword.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(parse_anchor_mode(anchor_keyword(static_cast<AnchorMode>(i))), static_cast<AnchorMode>(i));
}

TEST(Layout, ChildrenRaiseTheParentMeasure) {
    struct Case {
        AnchorMode mode;
        std::int32_t pref;
        std::int32_t min;
        Measure parent;
    };
    // Borders 5 and 5; a child of design size 0 measured (pref, min) through a grandchild that
    // sets both through a NO_SIZE-free path is awkward, so the measures are set directly.
    for (const Case c :
         {Case{AnchorMode::MIN_SIDE, 50, 30, {60, 40}}, Case{AnchorMode::MIN_SIDE_NO_SIZE, 50, 30, {0, 0}},
          Case{AnchorMode::MIN_SIDE_NO_SIZE, 30, 50, {0, 20}}, Case{AnchorMode::BOTH_SIDE_NO_SIZE, 50, 50, {0, 0}},
          Case{AnchorMode::CENTER, 20, 20, {30, 30}}}) {
        Element parent;
        auto* child = new Element();
        child->anchor_x = c.mode;
        child->border_min = {5, 0};
        child->border_max = {5, 0};
        parent.insert_child(std::unique_ptr<Element>(child), 0, nullptr, {}, u"node");
        child->horizontal = {c.pref, c.min};
        EXPECT_EQ(parent.measured_horizontal(), c.parent) << anchor_keyword(c.mode).size();
    }
}

TEST(Layout, DesignSizeAndHiddenChildrenCount) {
    Element parent;
    parent.design_size = {10, 70};
    auto* hidden = new Element();
    hidden->design_size = {40, 5};
    hidden->border_min = {2, 3};
    parent.insert_child(std::unique_ptr<Element>(hidden), 0, nullptr, {}, u"node");
    hidden->set_visible(false);
    EXPECT_EQ(parent.measured_horizontal(), (Measure{42, 42}));
    EXPECT_EQ(parent.measured_vertical(), (Measure{70, 70}));
    parent.set_horizontal(0, 100);
    parent.set_vertical(0, 100);
    EXPECT_EQ(hidden->width, 98);
    EXPECT_EQ(hidden->y, 3);
}

// Keeps each reported size in order, so a test can check both the values and how often the element
// announced them.
class CountingListener : public ListenerBase {
public:
    void on_horizontal_changed(Element*, std::int32_t w) override { widths.push_back(w); }
    void on_vertical_changed(Element*, std::int32_t h) override { heights.push_back(h); }
    std::vector<std::int32_t> widths;
    std::vector<std::int32_t> heights;
};

TEST(Layout, UnchangedPlacementStopsAtOnce) {
    Element e;
    CountingListener l;
    e.listener = &l;
    e.set_horizontal(0, 50);
    EXPECT_TRUE(e.layout_pending);
    e.set_vertical(0, 20);
    EXPECT_FALSE(e.layout_pending);
    // Repeating both calls with equal values must add no entry, so each list still holds one
    // number.
    e.set_horizontal(0, 50);
    e.set_vertical(0, 20);
    EXPECT_EQ(l.widths, (std::vector<std::int32_t>{50}));
    EXPECT_EQ(l.heights, (std::vector<std::int32_t>{20}));
    // Here x alone moves, from 0 to 1, while the width stays 50; that is already enough to run the
    // horizontal pass again.
    e.set_horizontal(1, 50);
    EXPECT_EQ(e.vertical.preferred, -1) << "a new width invalidates the height";
    e.set_vertical(0, 20);
    EXPECT_EQ(l.heights.size(), 2u) << "the pending mark forces the vertical pass";
}

TEST(Layout, InputChangesInvalidateTheChain) {
    Element root;
    auto* mid = new Element();
    auto* leaf = new Element();
    root.insert_child(std::unique_ptr<Element>(mid), 0, nullptr, {}, u"node");
    mid->insert_child(std::unique_ptr<Element>(leaf), 0, nullptr, {}, u"node");
    root.set_horizontal(0, 100);
    root.set_vertical(0, 100);
    ASSERT_FALSE(root.layout_pending);
    ASSERT_NE(mid->horizontal.preferred, -1);
    leaf->set_design_size({0, 0});
    EXPECT_FALSE(root.layout_pending) << "an equal point changes nothing";
    leaf->set_border_min({3, 4});
    EXPECT_TRUE(root.layout_pending);
    EXPECT_TRUE(mid->layout_pending);
    EXPECT_EQ(mid->horizontal.preferred, -1);
    root.set_horizontal(0, 100);
    root.set_vertical(0, 100);
    EXPECT_EQ(leaf->x, 3);
    EXPECT_EQ(leaf->y, 4);
}

}  // namespace
