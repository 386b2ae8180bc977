// The icon pages: placing icons with their overflow rules, the cell lookups, painting with the
// scroll shift, the page dots, and the stylus: taps, swipes and snaps, drag mode, carrying,
// edge flips, drops and tap-delete, driven by scripted events with explicit times and frame steps.
#include <algorithm>
#include <map>

#include "framework/elements/multinode_element.h"
#include "framework/graphics/pixel_ops.h"
#include "launcher/icon_page.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

constexpr int WIDTH = 240;  // the page laid out at the skin's design size: cells of 60 x 80
constexpr int HEIGHT = 320;

class PagesTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        ASSERT_TRUE(form_.reload(properties_, u"Home"));
        page_ = dynamic_cast<IconPage*>(form_.find_child(u"page"));
        ASSERT_NE(page_, nullptr);
        layout();
    }
    void TearDown() override {
        form_.destroy();
        LauncherTest::TearDown();
    }
    void layout() {
        form_.set_horizontal(0, WIDTH);
        form_.set_vertical(0, HEIGHT);
    }
    // An icon with a delete marker, appended to the page.
    AppletIcon* add(int page, std::u16string_view kind = u"camera") {
        std::unique_ptr<AppletIcon> icon = make(kind);
        AppletIcon* raw = icon.get();
        page_->insert_icon(page, page_->icon_count(page), std::move(icon));
        return raw;
    }
    void fill(const std::vector<int>& counts) {
        for (std::size_t p = 0; p < counts.size(); ++p)
            for (int i = 0; i < counts[p]; ++i)
                add(static_cast<int>(p));
    }
    std::vector<int> counts() const {
        std::vector<int> out;
        for (int p = 0; p < page_->page_count(); ++p)
            out.push_back(page_->icon_count(p));
        return out;
    }
    // Where an icon is, or (-1, -1).
    PageCell find(const AppletIcon* icon) const {
        for (int p = 0; p < page_->page_count(); ++p)
            for (int i = 0; i < page_->icon_count(p); ++i)
                if (icon != nullptr && page_->icon_at(p, i) == icon)
                    return {p, i};
        return {-1, -1};
    }
    // Frames of dt seconds until the icons rest in their cells.
    void settle(int frames = 40, double dt = 0.05) {
        for (int i = 0; i < frames; ++i)
            page_->life_cycle(dt);
    }
    void press(int x, int y, std::uint32_t time) { page_->mouse_button({x, y, time, true, false}); }
    void move(int x, int y, std::uint32_t time) { page_->mouse_move({x, y, time, true, false}); }
    void release(int x, int y, std::uint32_t time) { page_->mouse_button({x, y, time, false, false}); }
    // A horizontal swipe from x0 to x1 in steps of step pixels, dt_ms apart; the stylus stays down.
    std::uint32_t swipe(int x0, int x1, int y, int step, std::uint32_t dt_ms, std::uint32_t time = 0) {
        press(x0, y, time);
        const int direction = x1 < x0 ? -1 : 1;
        for (int x = x0 + direction * step; direction * (x1 - x) >= 0; x += direction * step)
            move(x, y, time += dt_ms);
        return time;
    }
    // Holds the stylus down at a point for frames of dt.
    void hold(int frames, double dt) {
        for (int i = 0; i < frames; ++i)
            page_->life_cycle(dt);
    }

    FormElement form_;
    IconPage* page_ = nullptr;
};

TEST_F(PagesTest, InsertionsFollowTheOverflowRules) {
    struct Case {
        const char* name;
        std::vector<int> before;
        PageCell at;
        bool placeholder;
        std::vector<int> after;
        PageCell lands;       // where the inserted entry ends; (-1, -1) when given up
        PageCell moved_from;  // an icon that the insertion pushes on, before
        PageCell moved_to;    // and after
    };
    const std::vector<int> full(10, 15);
    std::vector<int> full_plus(10, 15);
    full_plus.push_back(1);
    std::vector<int> nine_empty_one(10, 0);
    nine_empty_one[0] = 1;
    const Case cases[] = {
        {"16th at the end of page 0", {15}, {0, 15}, false, {15, 1}, {1, 0}, {0, 0}, {0, 0}},
        {"index 0 of a full page 0", {15, 3}, {0, 0}, false, {15, 4}, {0, 0}, {0, 14}, {1, 3}},
        {"page 3 on one page", {2}, {3, 0}, false, {2, 0, 0, 1}, {3, 0}, {0, 0}, {0, 0}},
        {"page 9 index 3 of ten full pages", full, {9, 3}, false, full_plus, {9, 3}, {9, 14}, {10, 0}},
        {"page 9 index 15 goes to the first page with room", {}, {9, 15}, false, nine_empty_one, {0, 0}, {}, {}},
        {"page 9 index 15 of ten full pages makes an eleventh", full, {9, 15}, false, full_plus, {10, 0}, {}, {}},
        {"a placeholder at page 9 index 15 is given up",
         {1},
         {9, 15},
         true,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {-1, -1},
         {},
         {}},
        {"an index past the entries appends", {2}, {0, 9}, false, {3}, {0, 2}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page_ = nullptr;
        ASSERT_TRUE(form_.reload(properties_, u"Home"));
        page_ = dynamic_cast<IconPage*>(form_.find_child(u"page"));
        layout();
        fill(c.before);
        AppletIcon* pushed = page_->icon_at(c.moved_from.page, c.moved_from.index);
        std::unique_ptr<AppletIcon> icon = c.placeholder ? nullptr : make(u"camera");
        AppletIcon* raw = icon.get();
        page_->insert_icon(c.at.page, c.at.index, std::move(icon));
        EXPECT_EQ(counts(), c.after);
        if (!c.placeholder) {
            EXPECT_EQ(find(raw), c.lands);
        }
        if (pushed != nullptr && !(c.moved_from == c.moved_to)) {
            EXPECT_EQ(find(pushed), c.moved_to);
        }
    }
    EXPECT_EQ(page_->icon_count(70), 0);
    EXPECT_EQ(page_->icon_count(-1), 0);
}

TEST_F(PagesTest, CellLookupsStayOnTheGrid) {
    fill({3, 3});
    EXPECT_EQ(page_->cell_size(), (Point{60, 80}));
    const struct {
        Point p;
        int index;
    } cases[] = {
        {{10, 10}, 0},   {{70, 90}, 5},   {{239, 319}, 15}, {{100, 5000}, 13},
        {{-50, 100}, 4}, {{130, -20}, 2}, {{9000, 85}, 7},  {{-1, -1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page_->cell_from_point(c.p), (PageCell{0, c.index})) << c.p.x << ", " << c.p.y;
    EXPECT_EQ(page_->cell_origin(6), (Point{120, 80}));

    // A page smaller than its grid still has cells of one pixel.
    form_.set_horizontal(0, 2);
    form_.set_vertical(0, 3);
    EXPECT_EQ(page_->cell_size(), (Point{1, 1}));
    EXPECT_EQ(page_->cell_from_point({2, 2}), (PageCell{0, 10}));
    settle(2);
    press(1, 1, 0);
    release(1, 1, 20);
}

TEST_F(PagesTest, PaintShiftsEachPageByItsDistanceFromThePosition) {
    add(0);
    add(0);
    add(0, u"plus");  // cell 2 of page 0, x 120
    add(1, u"task");  // cell 0 of page 1
    settle();
    swipe(200, 80, 300, 120, 20);  // 120 pixels to the left in one step: half a page
    ASSERT_DOUBLE_EQ(page_->position(), 0.5);
    RenderSurface surface(Point{WIDTH, HEIGHT});
    surface.fill({0, 0}, {WIDTH, HEIGHT}, SolidFillOp(0x1234));
    form_.make_dirty();
    form_.paint_element(surface, {0, 0});
    auto columns_of = [&](std::uint16_t value) {
        int left = WIDTH, right = -1;
        for (int x = 0; x < WIDTH; ++x)
            if (surface.target->row(40)[x] == (value | DRAWN_BIT) || surface.target->row(40)[x] == value) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        return std::pair{left, right};
    };
    EXPECT_EQ(columns_of(pixel_565(0, 0, 255)), (std::pair{0, 60}));     // 120 to the left
    EXPECT_EQ(columns_of(pixel_565(0, 0, 200)), (std::pair{120, 180}));  // page 1: 120 to the right
}

TEST_F(PagesTest, DotsShowThePagesAndTheCurrentOneWhileScrolling) {
    fill({1, 1, 1});
    settle(1);
    auto shown = [&] {
        std::vector<bool> out;
        for (int i = 0; i < IconPage::DOT_COUNT; ++i)
            out.push_back(page_->dot(i)->visible);
        return out;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false, false, false, false, false, false, false}));
    EXPECT_EQ(page_->dot(0)->current, 1);
    const std::uint32_t t = swipe(200, 70, 300, 10, 100);  // slow, past half a page
    release(70, 300, t + 100);
    EXPECT_DOUBLE_EQ(page_->target(), 1.0);
    page_->life_cycle(0.1);
    EXPECT_LT(page_->position(), 1.0);
    EXPECT_EQ(page_->dot(0)->current, 1);
    EXPECT_EQ(page_->dot(1)->current, 0);
    page_->life_cycle(0.2);
    EXPECT_DOUBLE_EQ(page_->position(), 1.0);
    EXPECT_EQ(page_->dot(0)->current, 0);
    EXPECT_EQ(page_->dot(1)->current, 1);
}

TEST_F(PagesTest, TapsWithinTheBoxClickAndLeavingItCancels) {
    add(0, u"plus");
    settle();
    EventLog events;
    press(30, 40, 0);
    move(39, 49, 50);
    release(39, 49, 100);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_TRUE(events.events[0].open_plus_menu);
    EXPECT_EQ(events.events[0].point.x, 30);
    EXPECT_EQ(events.events[0].point.y, 40);

    press(30, 40, 1000);
    move(40, 40, 1050);  // the first sample outside the box is 10 away
    release(40, 40, 1100);
    EXPECT_EQ(events.events.size(), 1u);
    EXPECT_EQ(page_->pressed_icon(), nullptr);
}

TEST_F(PagesTest, ReleasesSnapToAPageByDistanceAndSpeed) {
    const struct {
        const char* name;
        int from, to, step;
        std::uint32_t dt_ms;
        double target;
    } cases[] = {
        {"slow 120 pixels rounds to page 1", 200, 80, 10, 100, 1.0},
        {"slow 100 pixels rounds back to page 0", 200, 100, 10, 100, 0.0},
        {"quick 40 pixels at 300 px/s flips to page 1", 200, 160, 10, 33, 1.0},
        {"to the right on page 0 stays on page 0", 100, 200, 10, 100, 0.0},
    };
    fill({1, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_->stop_drag_mode();
        page_->scroll_to_first(0);
        settle();
        const std::uint32_t t = swipe(c.from, c.to, 300, c.step, c.dt_ms, 10000);
        release(c.to, 300, c.dt_ms == 33 ? t : t + 100);
        EXPECT_DOUBLE_EQ(page_->target(), c.target);
    }
}

TEST_F(PagesTest, OverscrollMovesAtHalfSpeed) {
    fill({1});
    swipe(100, 140, 300, 10, 100);
    // The first step starts inside the pages, the three after it outside.
    EXPECT_DOUBLE_EQ(page_->position(), -(10 + 3 * 5) / 240.0);
    release(140, 300, 500);
    EXPECT_DOUBLE_EQ(page_->target(), 0.0);
}

TEST_F(PagesTest, LongPressEntersDragModeAndAppendsAPage) {
    fill({2});
    press(200, 200, 0);  // an empty cell
    hold(1, 0.3);
    EXPECT_FALSE(page_->is_drag_mode());
    hold(1, 0.3);
    EXPECT_TRUE(page_->is_drag_mode());
    EXPECT_EQ(counts(), (std::vector<int>{2, 0}));
    EXPECT_TRUE(page_->icon_at(0, 0)->delete_marker()->visible);
    hold(3, 0.1);
    EXPECT_EQ(page_->dragged_icon(), nullptr);
    release(200, 200, 1000);
    EXPECT_TRUE(page_->is_drag_mode());
}

TEST_F(PagesTest, CarryingFlipsOncePerEdgeVisitAndDropsOnTheLastPage) {
    fill({3, 1});
    settle();
    AppletIcon* carried = page_->icon_at(0, 1);
    press(90, 40, 0);  // cell 1
    hold(2, 0.3);      // drag mode: a third page is appended
    hold(1, 0.05);     // and the icon is picked up
    ASSERT_EQ(page_->dragged_icon(), carried);
    EXPECT_EQ(page_->icon_at(0, 1), nullptr);  // its placeholder
    EXPECT_EQ(counts(), (std::vector<int>{3, 1, 0}));

    move(230, 40, 100);  // the right edge zone
    EXPECT_DOUBLE_EQ(page_->target(), 1.0);
    move(232, 44, 120);
    move(231, 40, 140);
    EXPECT_DOUBLE_EQ(page_->target(), 1.0);  // no second flip while staying
    move(120, 40, 160);                      // back in the middle band
    move(230, 40, 180);
    EXPECT_DOUBLE_EQ(page_->target(), 2.0);
    // The placeholder follows the stylus onto the last page.
    EXPECT_EQ(counts(), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(page_->icon_at(2, 0), nullptr);

    release(230, 40, 200);
    EXPECT_EQ(page_->dragged_icon(), nullptr);
    EXPECT_EQ(find(carried), (PageCell{2, 0}));
    EXPECT_EQ(counts(), (std::vector<int>{2, 1, 1, 0}));  // dropped on the last page: one more
    EXPECT_TRUE(page_->is_drag_mode());
}

TEST_F(PagesTest, LeavingDragModeRemovesEmptyPagesAndKeepsTheView) {
    fill({2, 0, 1, 3});
    AppletIcon* shown = page_->icon_at(3, 0);
    press(200, 300, 0);
    hold(2, 0.3);
    release(200, 300, 700);
    // Scroll to page 3 in drag mode.
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t t = swipe(200, 60, 300, 10, 100, 1000 * (i + 1));
        release(60, 300, t + 100);
        settle(10);
    }
    ASSERT_DOUBLE_EQ(page_->position(), 3.0);
    page_->stop_drag_mode();
    EXPECT_FALSE(page_->is_drag_mode());
    EXPECT_EQ(counts(), (std::vector<int>{2, 1, 3}));
    EXPECT_DOUBLE_EQ(page_->position(), 2.0);
    EXPECT_DOUBLE_EQ(page_->target(), 2.0);
    EXPECT_EQ(page_->icon_at(2, 0), shown);
    EXPECT_FALSE(shown->delete_marker()->visible);
}

TEST_F(PagesTest, LeavingDragModeKeepsOnePageWhenAllAreEmpty) {
    press(100, 100, 0);
    hold(2, 0.3);
    release(100, 100, 700);
    page_->stop_drag_mode();
    EXPECT_EQ(page_->page_count(), 1);
    EXPECT_EQ(page_->current_page(), 0);
    EXPECT_DOUBLE_EQ(page_->target(), 0.0);
}

TEST_F(PagesTest, StopDragModeDropsTheCarriedIconAtTheStylus) {
    fill({4});
    settle();
    AppletIcon* carried = page_->icon_at(0, 0);
    press(30, 40, 0);
    hold(2, 0.3);
    hold(1, 0.05);
    ASSERT_EQ(page_->dragged_icon(), carried);
    move(150, 120, 100);  // cell 6, beyond the entries: the end of the page
    page_->stop_drag_mode();
    EXPECT_EQ(page_->dragged_icon(), nullptr);
    EXPECT_EQ(find(carried), (PageCell{0, 3}));
    EXPECT_EQ(counts(), (std::vector<int>{4}));
}

TEST_F(PagesTest, TapDeleteTakesQuickTapsOnAMarkerOnly) {
    AppletIcon* plus = add(0, u"plus");
    add(0);
    add(0);
    add(0);
    settle();
    press(200, 300, 0);
    hold(2, 0.3);  // drag mode
    release(200, 300, 700);
    ASSERT_TRUE(page_->is_drag_mode());

    // Cell 1 (x 60..119): its marker zone is x 96..119, y 0..24.
    struct Tap {
        const char* name;
        int x, y;
        std::uint32_t down, up;
        std::vector<int> after;
    } taps[] = {
        {"slow tap on the marker", 100, 10, 1000, 1150, {4}},
        {"quick tap beside the marker", 90, 10, 2000, 2050, {4}},
        {"quick tap below the marker", 100, 30, 3000, 3050, {4}},
        {"quick tap on the marker", 110, 20, 4000, 4100, {3}},
        // A delete leaves the press recorded: this press is not, and its release is timed from
        // the earlier one.
        {"the next quick tap right after a delete", 110, 20, 4200, 4220, {3}},
        {"and the one after it", 110, 20, 5000, 5050, {2}},
        {"plus shows no marker", 50, 10, 6000, 6050, {2}},
    };
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.name);
        press(t.x, t.y, t.down);
        release(t.x, t.y, t.up);
        EXPECT_EQ(counts()[0], t.after[0]);
    }
    EXPECT_EQ(find(plus), (PageCell{0, 0}));
}

TEST_F(PagesTest, TapDeleteNeverHitsACarriedIconsPlaceholder) {
    fill({3});
    settle();
    AppletIcon* carried = page_->icon_at(0, 1);
    press(100, 10, 0);  // on cell 1's marker
    hold(2, 0.3);
    release(100, 10, 650);
    press(100, 10, 700);  // quick, in drag mode: recorded for a tap-delete
    hold(1, 0.2);         // and held long enough to pick the icon up
    ASSERT_EQ(page_->dragged_icon(), carried);
    release(100, 10, 750);  // within 150 ms of the press, over the placeholder
    EXPECT_EQ(page_->dragged_icon(), nullptr);
    EXPECT_EQ(find(carried), (PageCell{0, 1}));
    EXPECT_EQ(counts()[0], 3);
}

TEST_F(PagesTest, SaveWritesEveryIconPageByPageAndNoPlaceholder) {
    add(0, u"plus");
    add(0, u"battery");
    add(2, u"clock");
    page_->insert_icon(2, 0, nullptr);
    MemoryWriter writer;
    ASSERT_TRUE(page_->save(writer));
    EXPECT_EQ(writer.bytes, le32(3) + record(0, u"plus") + record(0, u"battery") + record(2, u"clock"));
    MemoryWriter failing;
    failing.fail_after = 10;
    EXPECT_FALSE(page_->save(failing));
}

}  // namespace
