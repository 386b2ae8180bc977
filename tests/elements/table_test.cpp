// Row and column tables: minimum sizes, extra passes toward the preferred sizes and the leftover
// by ratio, in exact integer arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "framework/elements/table_element.h"
#include "tests/elements/gallery_fixture.h"

namespace {

// A child of fixed (preferred, minimum) measures on both axes.
class Fixed : public Element {
public:
    // The same pair answers for both axes, so one list of children can test rows and columns
    // alike.
    explicit Fixed(Measure m) : measure_(m) {}
    void measure_horizontal(Measure& pair) override { pair = measure_; }
    void measure_vertical(Measure& pair) override { pair = measure_; }

private:
    Measure measure_;
};

// Ratio is the child's share of the length left once all have their preferred size; 0 gets none of
// it. Along the axis a child takes up its size plus twice the border.
struct ChildSpec {
    std::int32_t preferred;
    std::int32_t minimum;
    std::int32_t ratio = 0;
    std::int32_t border = 0;  // on both sides
};

// Positions are absolute, so they include the 7 at which the table starts.
struct Placed {
    std::int32_t at;
    std::int32_t size;
    friend bool operator==(const Placed&, const Placed&) = default;
};

// Lets a failed comparison print positions and sizes.
std::ostream& operator<<(std::ostream& out, const Placed& p) { return out << "(" << p.at << ", " << p.size << ")"; }

// Lays the children out in a table of that length at 7 on the table's axis, and returns where
// each child went along it.
template <class Table>
std::vector<Placed> lay_out(const std::vector<ChildSpec>& specs, std::int32_t length) {
    Table table;
    const bool row = std::is_same_v<Table, HTableElement>;
    for (const ChildSpec& s : specs) {
        auto* child = new Fixed({s.preferred, s.minimum});
        if (row)
            child->border_min.x = child->border_max.x = s.border;
        else
            child->border_min.y = child->border_max.y = s.border;
        table.insert_child(std::unique_ptr<Element>(child), table.children.size(), nullptr, {}, u"node");
        table.ratios.back() = s.ratio;
    }
    table.set_horizontal(7, row ? length : 50);
    table.set_vertical(7, row ? 50 : length);
    std::vector<Placed> placed;
    for (const std::unique_ptr<Element>& child : table.children)
        placed.push_back(row ? Placed{child->x, child->width} : Placed{child->y, child->height});
    return placed;
}

struct Case {
    const char* name;
    std::vector<ChildSpec> children;
    std::int32_t length;
    std::vector<Placed> expected;
};

TEST(Table, RowsAndColumnsShareTheirLengthTheSameWay) {
    // In the first case 100 - 40 leaves 60, so each child gets 20 + 30. In the second pass case
    // the shares are 3, 3 and 4; the first child needs only 1, and the 2 it gives back make the
    // others 4 and 5. With borders of 3 and 2, 40 - 10 leaves 30: the children prefer 20, and the
    // first takes the other 10.
    const Case cases[] = {
        {"extra shared 30 and 30", {{60, 20}, {60, 20}}, 100, {{7, 50}, {57, 50}}},
        {"narrower than the minimums: in proportion", {{60, 20}, {60, 20}}, 30, {{7, 15}, {22, 15}}},
        {"leftover to the one ratio", {{60, 20, 1}, {60, 20, 0}}, 200, {{7, 140}, {147, 60}}},
        {"leftover 1 : 3", {{0, 0, 1}, {0, 0, 3}}, 100, {{7, 25}, {32, 75}}},
        {"a fixed child takes only leftover", {{40, 40, 1}, {60, 20}}, 120, {{7, 60}, {67, 60}}},
        {"extra 10 among three: 3, 3, 4", {{100, 0}, {100, 0}, {100, 0}}, 10, {{7, 3}, {10, 3}, {13, 4}}},
        {"overflow shared in a second pass", {{1, 0}, {100, 0}, {100, 0}}, 10, {{7, 1}, {8, 4}, {12, 5}}},
        {"narrower than the borders: all 0 at the table's start",
         {{10, 5, 0, 10}, {10, 5, 0, 10}},
         30,
         {{7, 0}, {7, 0}}},
        {"borders stand round each slot", {{10, 10, 1, 3}, {10, 10, 0, 2}}, 40, {{10, 20}, {35, 10}}},
        {"no ratio: the leftover stays at the end", {{10, 10}, {10, 10}}, 100, {{7, 10}, {17, 10}}},
    };
    // Both table types must give the same numbers, so a new case tests both axes at once.
    for (const Case& c : cases) {
        EXPECT_EQ(lay_out<HTableElement>(c.children, c.length), c.expected) << "row: " << c.name;
        EXPECT_EQ(lay_out<VTableElement>(c.children, c.length), c.expected) << "column: " << c.name;
    }
}

TEST(Table, AHiddenChildTakesNoSpaceAndShowingItAgainRelaysTheRow) {
    HTableElement table;
    for (int i = 0; i < 3; ++i)
        table.insert_child(std::make_unique<Fixed>(Measure{10, 10}), table.children.size(), nullptr, {}, u"node");
    table.ratios = {1, 1, 1};
    table.set_horizontal(0, 90);
    table.set_vertical(0, 10);
    EXPECT_EQ(table.children[1]->x, 30);
    EXPECT_EQ(table.measured_horizontal(), (Measure{30, 30}));
    table.children[1]->set_visible(false);
    EXPECT_TRUE(table.is_layout_pending());
    table.set_horizontal(0, 90);
    EXPECT_EQ(table.children[0]->width, 45);
    EXPECT_EQ(table.children[2]->x, 45);
    EXPECT_EQ(table.measured_horizontal(), (Measure{20, 20}));
}

TEST(Table, ANoSizeChildAddsNothingToThePreferredLengthButIsStillPlaced) {
    HTableElement table;
    auto* plain = new Fixed({30, 10});
    auto* no_size = new Fixed({20, 20});
    no_size->anchor_x = AnchorMode::BOTH_SIDE_NO_SIZE;
    no_size->border_min.x = 5;
    no_size->border_max.x = 5;
    table.insert_child(std::unique_ptr<Element>(plain), 0, nullptr, {}, u"node");
    table.insert_child(std::unique_ptr<Element>(no_size), 1, nullptr, {}, u"node");
    table.design_size = {12, 0};
    EXPECT_EQ(table.measured_horizontal(), (Measure{30, 10})) << "the spread still counts the no-size child";
    table.set_horizontal(0, 100);
    table.set_vertical(0, 10);
    // avail 90, minimums 30, preferred 50: extra 20 to the first child, leftover 40 unused.
    EXPECT_EQ(plain->width, 30);
    EXPECT_EQ(no_size->x, 35);
    EXPECT_EQ(no_size->width, 20);
}

TEST(Table, MeasuresSumTheRowAndIgnoreItOnTheOtherAxis) {
    HTableElement row;
    row.insert_child(std::make_unique<Fixed>(Measure{30, 10}), 0, nullptr, {}, u"node");
    row.insert_child(std::make_unique<Fixed>(Measure{40, 40}), 1, nullptr, {}, u"node");
    row.children[0]->border_min = {2, 0};
    EXPECT_EQ(row.measured_horizontal(), (Measure{72, 52}));
    EXPECT_EQ(row.measured_vertical(), (Measure{40, 40})) << "across the row: the ordinary measure";
}

using TableSkin = GalleryFixture;

TEST_F(TableSkin, ReloadedInPlaceItKeepsOnlyTheNewRatios) {
    HTableElement table;
    ASSERT_TRUE(table.reload(properties, u"Ratios"));
    // The second load must replace the ratios; appending would give 1, 3, 1, 3 for two children.
    ASSERT_TRUE(table.reload(properties, u"Ratios"));
    EXPECT_EQ(table.ratios, (std::vector<std::int32_t>{1, 3}));
    table.set_horizontal(0, 100);
    table.set_vertical(0, 10);
    // With the ratios 1 : 3 the first child gets 25 of the 100, so the second starts there.
    EXPECT_EQ(table.children[1]->x, 25);
    table.delete_children();
    // Ratios are matched to children by index, so they must go when the children go.
    EXPECT_TRUE(table.ratios.empty());
}

}  // namespace
