// The virtual list headless: rows made on demand and destroyed when they leave, the stylus
// dragging, flinging and pressing rows, the per-frame motion and the keyboard highlight.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "framework/app/application.h"
#include "framework/elements/button_element.h"
#include "framework/elements/vlist_element.h"
#include "tests/support/temp_device.h"

namespace {

constexpr int ROW = 48;
constexpr int LIST_W = 480;
constexpr int LIST_H = 640;
constexpr double DT = 0.02;
// The rows of a 640-pixel list of 48-pixel rows never number more than this.
constexpr int MAX_ALIVE = 16;

struct Counters {
    int created = 0;
    int destroyed = 0;
    int alive() const { return created - destroyed; }
};

// A row that counts its life and its fills; its height is its design height.
class TestRow : public ListItemElement {
public:
    TestRow(Counters& counters, int label, int h) : counters_(counters), label(label) {
        ++counters_.created;
        design_size = {0, h};
    }
    ~TestRow() override { ++counters_.destroyed; }
    void refresh(VListElement*, bool) override {
        ++refreshes;
        if (on_refresh)
            on_refresh(*this);
    }

    Counters& counters_;
    int label;
    int refreshes = 0;
    std::function<void(TestRow&)> on_refresh;
};

// Items 0 to n - 1 of 48 pixels; items named in `gone` no longer exist when asked for.
class TestProvider : public ListItemProvider {
public:
    explicit TestProvider(int n) : labels(static_cast<std::size_t>(n)) { std::iota(labels.begin(), labels.end(), 0); }
    std::unique_ptr<ListItemElement> create_item(VListElement*, std::int32_t index) override {
        if (index < 0 || static_cast<std::size_t>(index) >= labels.size())
            return nullptr;
        const int label = labels[static_cast<std::size_t>(index)];
        if (gone.count(label) != 0) {
            labels.erase(labels.begin() + index);
            return nullptr;
        }
        auto row = std::make_unique<TestRow>(counters, label, height_of ? height_of(label) : ROW);
        row->selectable = separators.count(label) == 0;
        if (on_create)
            on_create(*row);
        return row;
    }
    void on_select(VListElement*, std::int32_t index) override { selections.push_back(index); }

    Counters counters;
    std::vector<int> labels;
    std::set<int> gone;
    std::set<int> separators;
    std::function<int(int)> height_of;
    std::function<void(TestRow&)> on_create;
    std::vector<int> selections;
};

class VListTest : public testing::Test {
protected:
    void make(int n) { use(std::make_unique<TestProvider>(n)); }
    // The rows of the old provider leave before it does.
    void use(std::unique_ptr<TestProvider> p) {
        list.set_count(0);
        provider = std::move(p);
        list.set_horizontal(0, LIST_W);
        list.set_vertical(0, LIST_H);
        list.set_provider(provider.get());
        list.set_count(static_cast<std::int32_t>(provider->labels.size()));
        paint();
    }
    // Where item 0's top lies, whichever rows are alive (every row is 48 pixels high).
    double content_top() const { return list.offset - ROW * (list.before_index + 1); }
    void paint() {
        list.paint(surface, {0, 0});
        check_rows();
    }
    // The rows are consecutive items, every row that left was destroyed, and few live at once.
    void check_rows() {
        ASSERT_LE(static_cast<int>(list.rows.size()), MAX_ALIVE);
        ASSERT_EQ(provider->counters.alive(), static_cast<int>(list.rows.size()));
        for (std::size_t i = 0; i < list.rows.size(); ++i)
            ASSERT_EQ(list.rows[i]->index, list.before_index + 1 + static_cast<int>(i));
        if (!list.rows.empty()) {
            ASSERT_EQ(list.end_index, list.rows.back()->index + 1);
        }
    }
    void frame() {
        list.life_cycle(DT);
        paint();
    }
    void press(int py) { list.mouse_button(at(py, true)); }
    void release(int py) { list.mouse_button(at(py, false)); }
    void move(int py) {
        now += 10;
        list.mouse_move(at(py, true));
    }
    PointerEvent at(int py, bool down) const {
        PointerEvent e;
        e.x = 100;
        e.y = py;
        e.time = now;
        e.down = down;
        return e;
    }
    // A stroke upward of 300 pixels in 100 ms, released where it ends: 3000 pixels per second.
    void fling_up(int from = 600) {
        press(from);
        for (int i = 1; i <= 10; ++i)
            move(from - 30 * i);
        release(from - 300);
    }
    void key(KeyCode code, bool down) { list.key_event({code, down, down}); }
    TestRow& row(std::size_t i) { return static_cast<TestRow&>(*list.rows.at(i)); }
    int top_label() { return row(0).label; }

    std::unique_ptr<TestProvider> provider;
    VListElement list;
    RenderSurface surface{Point{LIST_W, LIST_H}};
    std::uint32_t now = 1000;
};

TEST_F(VListTest, TenThousandItemsKeepOnlyTheRowsInView) {
    make(10000);
    EXPECT_EQ(list.rows.size(), 14u);  // 13 whole rows and the one cut by the bottom
    EXPECT_EQ(top_label(), 0);

    // A drag follows the stylus one to one.
    press(600);
    for (int i = 1; i <= 20; ++i) {
        move(600 - 25 * i);
        paint();
    }
    EXPECT_EQ(content_top(), -500.0);
    release(100);

    // The fling glides on; rows come and go.
    fling_up();
    for (int i = 0; i < 200 && list.velocity != 0.0; ++i)
        frame();
    EXPECT_EQ(list.velocity, 0.0);
    EXPECT_GT(top_label(), 20);

    // Near the end, earlier items are pulled in until the last ends at the bottom.
    list.scroll_to(9995);
    paint();
    EXPECT_EQ(row(list.rows.size() - 1).label, 9999);
    EXPECT_EQ(list.rows_height + list.offset, LIST_H);
    EXPECT_EQ(top_label(), 9986);
    EXPECT_EQ(list.offset, -32.0);

    // Flings from the middle run to the end and settle there.
    list.scroll_to(9900);
    paint();
    for (int n = 0; n < 20 && list.end_index != list.count; ++n) {
        fling_up();
        for (int i = 0; i < 400 && (list.velocity != 0.0 || list.offset + list.rows_height < LIST_H); ++i)
            frame();
    }
    EXPECT_EQ(list.end_index, 10000);
    EXPECT_EQ(list.rows_height + list.offset, LIST_H);

    list.set_count(0);
    EXPECT_EQ(provider->counters.alive(), 0);
}

TEST_F(VListTest, MissingItemsShortenTheList) {
    struct Case {
        const char* name;
        int scroll;  // -1: from the top
        std::set<int> gone;
        int expected_count;
        std::vector<int> first_labels;
    };
    const Case cases[] = {
        {"below, while filling down", -1, {3}, 99, {0, 1, 2, 4, 5}},
        {"two in a row", -1, {1, 2}, 98, {0, 3, 4, 5, 6}},
        {"above, while pulling earlier items in", 95, {90}, 99, {85, 86, 87, 88, 89, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(100);
        provider->gone = c.gone;
        if (c.scroll >= 0)
            list.scroll_to(c.scroll);
        else
            list.set_count(100);
        paint();
        EXPECT_EQ(list.count, c.expected_count);
        for (std::size_t i = 0; i < c.first_labels.size(); ++i)
            EXPECT_EQ(row(i).label, c.first_labels[i]);
    }
}

TEST_F(VListTest, ANegativeCountIsAnEmptyList) {
    make(10);
    for (const int n : {-1, -1000, INT32_MIN}) {
        list.set_count(n);
        paint();
        EXPECT_EQ(list.count, 0);
        EXPECT_TRUE(list.rows.empty());
        frame();
        EXPECT_EQ(list.offset, 0.0);
    }
}

TEST_F(VListTest, AGrowingRowArrivesInTenFramesAboutItsAnchor) {
    struct Case {
        const char* name;
        int grown;    // the row that grows by 40 pixels
        int pressed;  // the row held by the stylus, or -1
        double offset;
    };
    const Case cases[] = {
        {"the first row grows about its middle", 0, -1, -20.0},
        {"rows below the anchor grow downward", 2, -1, 0.0},
        {"a row above the pressed one pushes the content up", 1, 3, -40.0},
        {"the pressed row grows about its middle", 3, 3, -20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(10000);
        if (c.pressed >= 0)
            press(c.pressed * ROW + 10);
        TestRow& grown = row(static_cast<std::size_t>(c.grown));
        grown.set_design_size({0, ROW + 40});
        for (int i = 1; i <= 10; ++i) {
            frame();
            EXPECT_EQ(grown.display_height, ROW + 4 * i);
        }
        EXPECT_EQ(list.offset, c.offset);
        if (c.pressed >= 0) {
            EXPECT_EQ(list.pressed_row, list.rows[static_cast<std::size_t>(c.pressed)].get());
            release(c.pressed * ROW + 10);
        }
    }
}

TEST_F(VListTest, AFlingAtTheLimitStopsAfter150FramesAnd986Pixels) {
    make(10000);
    fling_up();
    EXPECT_EQ(list.velocity, -2000.0);
    const double start = content_top();
    int frames = 0;
    while (list.velocity != 0.0 && frames < 1000) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 150);
    EXPECT_NEAR(start - content_top(), 986.55, 0.005);
}

TEST_F(VListTest, TheStylusDownOnAMovingListBrakesFiveTimesHarder) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "free");
        make(10000);
        fling_up();
        if (held)
            press(300);
        EXPECT_EQ(list.pressed_row, nullptr);  // a press on a moving list presses no row
        frame();
        const double friction = 2000.0 * 2.0 + 9.0;
        EXPECT_DOUBLE_EQ(list.velocity, -2000.0 + friction * (held ? 5.0 : 1.0) * DT);
    }
}

TEST_F(VListTest, PulledContentSpringsBackAt400PixelsASecond) {
    struct Case {
        const char* name;
        int scroll;  // -1: from the top
        int drag;    // pixels the stylus moves down (positive) or up
        int items;
        double rest;  // where item 0's top comes to rest
    };
    const Case cases[] = {
        {"the top pulled down", -1, 200, 10000, 0.0},
        {"the end pulled up", 9995, -200, 10000, LIST_H - 10000.0 * ROW},
        {"a short list dragged up", -1, -200, 12, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.items);
        if (c.scroll >= 0) {
            list.scroll_to(c.scroll);
            paint();
        }
        const double rest = c.rest;
        ASSERT_EQ(content_top(), rest);
        press(320);
        for (int i = 1; i <= 10; ++i)
            move(320 + c.drag * i / 10);
        release(320 + c.drag);
        EXPECT_EQ(list.velocity, 0.0);  // a release beyond an end gives no kinetic velocity
        const double pulled = std::abs(content_top() - rest);
        EXPECT_GT(pulled, 8.0);
        EXPECT_LT(pulled, std::abs(c.drag));  // beyond an end the content follows less
        double previous = content_top();
        int frames = 0;
        while (content_top() != rest && frames < 200) {
            frame();
            ++frames;
            const double step = std::abs(content_top() - previous);
            if (content_top() != rest) {
                EXPECT_EQ(step, 8.0) << "frame " << frames;
            }
            previous = content_top();
        }
        EXPECT_EQ(content_top(), rest);
        EXPECT_LE(frames, static_cast<int>(pulled / 8.0) + 3);
    }
}

TEST_F(VListTest, OneDownSettlesOnTheNextRowAndEnterSelectsIt) {
    make(10000);
    key(KeyCode::Down, true);
    EXPECT_EQ(list.highlight_position, 0.0);
    EXPECT_EQ(list.highlight_speed, 200.0);
    key(KeyCode::Down, false);
    std::vector<double> speeds;
    for (int i = 0; i < 100 && list.highlight_speed != 0.0; ++i) {
        frame();
        speeds.push_back(list.highlight_speed);
    }
    EXPECT_EQ(list.highlight_speed, 0.0);
    EXPECT_EQ(list.highlight_position, 1.0);
    ASSERT_GE(speeds.size(), 2u);
    EXPECT_EQ(speeds[speeds.size() - 2], 50.0);  // it lands from the minimum speed
    key(KeyCode::Enter, true);
    EXPECT_EQ(provider->selections, std::vector<int>{1});
}

TEST_F(VListTest, TheHighlightPassesOverRowsWithoutRoomOrSelection) {
    struct Case {
        const char* name;
        std::set<int> separators;
        std::function<int(int)> height;
    };
    const Case cases[] = {
        {"a separator", {1}, nullptr},
        {"a row of no height", {}, [](int label) { return label == 1 ? 0 : ROW; }},
        {"a separator of no height", {1}, [](int label) { return label == 1 ? 0 : ROW; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = std::make_unique<TestProvider>(10);
        p->separators = c.separators;
        p->height_of = c.height;
        use(std::move(p));
        for (const double y : {0.0, 30.0, 48.0, 60.0, 96.0})
            EXPECT_TRUE(std::isfinite(list.position_at(y))) << y;
        key(KeyCode::Down, true);
        key(KeyCode::Down, false);
        for (int i = 0; i < 100 && list.highlight_speed != 0.0; ++i)
            frame();
        EXPECT_EQ(list.highlight_position, 2.0);
        key(KeyCode::Enter, true);
        EXPECT_EQ(provider->selections, std::vector<int>{2});
    }
}

TEST_F(VListTest, ARowOfNoHeightAtTheEndLeavesTheHighlightWhereItWas) {
    auto p = std::make_unique<TestProvider>(10);
    p->height_of = [](int label) { return label == 9 ? 0 : ROW; };
    use(std::move(p));
    list.highlight_position = 8.0;
    key(KeyCode::Down, true);
    key(KeyCode::Down, false);
    for (int i = 0; i < 100 && list.highlight_speed != 0.0; ++i)
        frame();
    EXPECT_EQ(list.highlight_speed, 0.0);
    EXPECT_EQ(list.highlight_position, 8.0);
    EXPECT_TRUE(std::isfinite(list.position_at(9 * ROW)));
    key(KeyCode::Enter, true);
    EXPECT_EQ(provider->selections, std::vector<int>{8});
}

TEST_F(VListTest, TheHighlightStaysOnTheItems) {
    make(3);
    // Within half a row of the end the highlight still names the last item.
    list.highlight_position = 2.7;
    key(KeyCode::Enter, true);
    EXPECT_EQ(provider->selections, std::vector<int>{2});

    // Down on the last item and Up on the first leave the speed alone.
    list.highlight_position = 2.0;
    list.highlight_speed = 0.0;
    key(KeyCode::Down, true);
    EXPECT_EQ(list.highlight_speed, 0.0);
    list.highlight_position = 0.0;
    key(KeyCode::Up, true);
    EXPECT_EQ(list.highlight_speed, 0.0);

    // Held past the last item, it is put back on the last visible row and stops.
    list.highlight_position = 2.0;
    list.highlight_speed = 600.0;
    for (int i = 0; i < 50 && list.highlight_speed != 0.0; ++i)
        frame();
    EXPECT_EQ(list.highlight_position, 2.0);
    EXPECT_EQ(list.highlight_speed, 0.0);

    // A press removes it.
    press(10);
    EXPECT_EQ(list.highlight_position, -1.0);
}

// A row with a state child of each kind and a button at its right end.
void add_state_children(TestRow& row, ButtonListener* listener) {
    for (const char16_t* id : {u"#vlist_normal", u"#vlist_pressed", u"#vlist_selected"}) {
        auto* state = new Element();
        state->id = id;
        row.insert_child(std::unique_ptr<Element>(state), row.children.size(), nullptr, SkinNode{}, u"");
    }
    auto* button = new ButtonElement();
    button->id = u"rowButton";
    button->anchor_x = AnchorMode::MAX_SIDE;
    button->design_size = {40, 0};
    button->button_listener = listener;
    row.insert_child(std::unique_ptr<Element>(button), row.children.size(), nullptr, SkinNode{}, u"");
}

class ClickRecorder : public ButtonListener {
public:
    void on_click(ButtonElement*, const ButtonEvent&) override {
        ++clicks;
        if (on_clicked)
            on_clicked();
    }
    int clicks = 0;
    std::function<void()> on_clicked;
};

TEST_F(VListTest, PressesShowOnTheRowAndReleasesSelectOrClick) {
    ClickRecorder recorder;
    auto p = std::make_unique<TestProvider>(100);
    p->on_create = [&](TestRow& r) { add_state_children(r, &recorder); };
    use(std::move(p));
    auto shown = [&](std::size_t i, const char16_t* id) { return row(i).find_child(id)->visible; };

    // A tap on a row: pressed look, then the selection.
    press(2 * ROW + 10);
    EXPECT_TRUE(shown(2, u"#vlist_pressed"));
    EXPECT_FALSE(shown(2, u"#vlist_normal"));
    EXPECT_FALSE(shown(2, u"#vlist_selected"));
    release(2 * ROW + 12);
    EXPECT_EQ(provider->selections, std::vector<int>{2});
    EXPECT_FALSE(shown(2, u"#vlist_pressed"));
    EXPECT_TRUE(shown(2, u"#vlist_normal"));

    // Moving 10 pixels cancels the press and scrolls instead.
    press(3 * ROW + 10);
    move(3 * ROW + 20);
    EXPECT_EQ(list.pressed_row, nullptr);
    EXPECT_TRUE(shown(3, u"#vlist_normal"));
    release(3 * ROW + 20);
    EXPECT_EQ(provider->selections.size(), 1u);

    // A tap on the row's button: the button takes it and clicks; the row shows no press.
    list.set_count(100);
    paint();
    PointerEvent e{LIST_W - 10, ROW + 10, now, true, false};
    list.mouse_button(e);
    EXPECT_TRUE(shown(1, u"#vlist_normal"));
    e.down = false;
    list.mouse_button(e);
    EXPECT_EQ(recorder.clicks, 1);
    EXPECT_EQ(provider->selections.size(), 1u);
}

TEST_F(VListTest, AClickThatRefillsTheListFinishesOnTheOldRow) {
    // What a menu does when a row's button opens a sub-menu: new rows while the click runs.
    ClickRecorder recorder;
    auto p = std::make_unique<TestProvider>(100);
    p->on_create = [&](TestRow& r) {
        add_state_children(r, &recorder);
        r.on_refresh = [&](TestRow& self) {
            if (self.refreshes > 1) {  // a refill reloads the row's children
                self.delete_children();
                add_state_children(self, &recorder);
                self.invalidate_layout();
            }
        };
    };
    use(std::move(p));
    const struct {
        const char* name;
        std::function<void()> on_click;
    } cases[] = {
        {"new count", [&] { list.set_count(5); }},
        {"rows refilled in place", [&] { list.refresh_all(); }},
        {"one row refilled", [&] { list.refresh_item(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.set_count(100);
        paint();
        recorder.on_clicked = c.on_click;
        const int before = recorder.clicks;
        PointerEvent e{LIST_W - 10, ROW + 10, now, true, false};
        list.mouse_button(e);
        e.down = false;
        list.mouse_button(e);
        EXPECT_EQ(recorder.clicks, before + 1);
        paint();
        EXPECT_EQ(provider->counters.alive(), static_cast<int>(list.rows.size()));
    }
    EXPECT_GE(row(1).refreshes, 2);
}

TEST_F(VListTest, HitTestingTruncatesWhilePaintingFloors) {
    make(100);
    list.offset = -2.5;
    EXPECT_EQ(list.row_at({5, ROW - 3}).row, list.rows[0].get());
    EXPECT_EQ(list.row_at({5, ROW - 2}).row, list.rows[1].get());
    EXPECT_EQ(list.row_at({5, ROW - 2}).point.y, 0);
}

TEST(VListGrow, AGrowingListIsAsHighAsItsRowsUpToTheClientAreaAndNeverOverscrolls) {
    TempDevice device;
    Application app(u"GrowTest");
    const int client = app.client_rect().client_height;
    ASSERT_GT(client, 5 * ROW + 30);
    for (const int n : {5, 10000}) {
        SCOPED_TRACE(n);
        TestProvider provider(n);
        FormElement form;
        auto* list = new VListElement();
        list->grow = true;
        list->scroll_border_min = 10;
        list->scroll_border_max = 20;
        list->anchor_y = AnchorMode::MIN_SIDE;
        form.insert_child(std::unique_ptr<Element>(list), 0, nullptr, SkinNode{}, u"vlist");
        list->set_provider(&provider);
        list->set_count(n);
        form.set_horizontal(0, LIST_W);
        form.set_vertical(0, client);
        EXPECT_EQ(list->height, n == 5 ? 5 * ROW + 30 : client);
        // Pulled down at its top, it stays at its border.
        list->mouse_button({100, 100, 0, true, false});
        list->mouse_move({100, 160, 20, true, false});
        EXPECT_EQ(list->offset, 10.0);
        list->mouse_button({100, 160, 40, false, false});
        form.destroy();
    }
}

}  // namespace
