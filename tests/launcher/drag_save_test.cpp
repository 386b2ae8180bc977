// What drag mode changes reaches the page layout file when it is done: a move when drag mode ends,
// however it ends, and a deletion at once, so that a shell that dies afterwards loses nothing.
#include "launcher/form_splash.h"
#include "launcher/page_layout.h"
#include "tests/launcher/shell_fixture.h"

namespace {

class DragSaveTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(lock_reader_.is_open());
        build();
        ASSERT_GE(page().icon_count(0), 4);
    }
    IconPage& page() const { return *form_->page(); }
    // The middle of a cell of the page being shown, and its delete marker's corner.
    Point middle(int index) const {
        const Point cell = page().cell_size();
        const Point origin = page().cell_origin(index);
        return {page().x + origin.x + cell.x / 2, page().y + origin.y + cell.y / 2};
    }
    Point marker(int index) const {
        const Point cell = page().cell_size();
        const Point origin = page().cell_origin(index);
        return {page().x + origin.x + cell.x - 8, page().y + origin.y + 8};
    }
    void press(Point p, std::uint32_t time) { page().mouse_button({p.x, p.y, time, true, false}); }
    void release(Point p, std::uint32_t time) { page().mouse_button({p.x, p.y, time, false, false}); }
    // A long press on the cell, until drag mode has picked its icon up (or, on an empty cell,
    // until drag mode is on).
    void hold(Point p, std::uint32_t time) {
        press(p, time);
        for (int i = 0; i < 12 && page().dragged_icon() == nullptr; ++i)
            form_->life_cycle(0.1);
    }
    // Carries the icon of one cell of page 0 to another and lifts the stylus: drag mode goes on.
    void carry(int from, int to, std::uint32_t time) {
        hold(middle(from), time);
        ASSERT_NE(page().dragged_icon(), nullptr);
        page().mouse_move({middle(to).x, middle(to).y, time + 1100, true, false});
        release(middle(to), time + 1200);
        ASSERT_TRUE(page().is_drag_mode());
        ASSERT_EQ(page().dragged_icon(), nullptr);
    }
    std::vector<std::u16string> kinds_shown(int p) const {
        std::vector<std::u16string> out;
        for (int i = 0; i < page().icon_count(p); ++i)
            out.emplace_back(page().icon_at(p, i)->kind());
        return out;
    }
    // The kinds the page layout file holds for page 0, in order.
    std::vector<std::u16string> kinds_written() const {
        const std::string bytes = device_.read_file(expand_path(u"%app_path%") + u"\\pages.db");
        const LayoutRecords file =
            read_layout(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        std::vector<std::u16string> out;
        for (const LayoutRecord& r : file.records)
            if (r.page == 0)
                out.push_back(r.kind);
        return out;
    }

    LockQueueReader lock_reader_;
};

TEST_F(DragSaveTest, AMoveIsWrittenWhenDragModeEndsHoweverItEnds) {
    struct Ending {
        const char* name;
        std::function<void(FormMain&)> end;
        std::function<void(FormMain&)> after;
    };
    const auto key = [](KeyCode code) { return [code](FormMain& form) { form.key_event({code, true, true}); }; };
    const auto nothing = [](FormMain&) {};
    const Ending endings[] = {
        {"Enter", key(KeyCode::Enter), nothing},
        {"Left", key(KeyCode::Left), nothing},
        {"Right", key(KeyCode::Right), nothing},
        {"Up", key(KeyCode::Up), nothing},
        {"Down", key(KeyCode::Down), nothing},
        {"the lock", [](FormMain& form) { form.set_lock(true); }, [](FormMain& form) { form.set_lock(false); }},
        {"the tutorial", [](FormMain& form) { form.show_splash(true); },
         [](FormMain& form) { form.show_splash(false); }},
    };
    std::uint32_t time = 0;
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        const std::vector<std::u16string> before = kinds_shown(0);
        ASSERT_EQ(kinds_written(), before);
        carry(1, 3, time += 10000);
        const std::vector<std::u16string> moved = kinds_shown(0);
        ASSERT_NE(moved, before);
        EXPECT_EQ(kinds_written(), before) << "a drop inside drag mode is not the end of the edit";
        e.end(*form_);
        EXPECT_FALSE(page().is_drag_mode());
        EXPECT_EQ(kinds_written(), moved);
        e.after(*form_);
    }
}

TEST_F(DragSaveTest, ADeletionInDragModeIsWrittenAtOnce) {
    // A long press on a cell past the icons enters drag mode without picking anything up.
    const int empty = page().columns() * page().rows() - 1;
    ASSERT_LT(page().icon_count(0), empty);
    hold(middle(empty), 0);
    release(middle(empty), 1500);
    ASSERT_TRUE(page().is_drag_mode());
    std::vector<std::u16string> left = kinds_shown(0);
    left.erase(left.begin() + 1);
    press(marker(1), 3000);
    release(marker(1), 3050);
    ASSERT_EQ(kinds_shown(0), left) << "the tap did not delete the icon";
    EXPECT_TRUE(page().is_drag_mode());
    EXPECT_EQ(kinds_written(), left);
}

}  // namespace
