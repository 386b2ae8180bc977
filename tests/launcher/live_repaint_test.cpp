// The live icons on a resting page: a refresh that changes what a drawn icon shows asks for the
// next frame; one that changes nothing, or changes only icons that are not drawn, asks for none.
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/icon_page.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

constexpr int WIDTH = 240;
constexpr int HEIGHT = 320;

class LiveRepaintTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        setenv("ORVANE_CLOCK", "2026-05-14 09:41", 1);
        ASSERT_TRUE(form_.reload(properties_, u"Home"));
        page_ = dynamic_cast<IconPage*>(form_.find_child(u"page"));
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        form_.destroy();
        unsetenv("ORVANE_CLOCK");
        LauncherTest::TearDown();
    }
    AppletIcon* add(int page, std::u16string_view kind) {
        std::unique_ptr<AppletIcon> icon = make(kind);
        AppletIcon* raw = icon.get();
        page_->insert_icon(page, page_->icon_count(page), std::move(icon));
        form_.make_dirty();  // as the pick that adds it does
        return raw;
    }
    // One frame as the shell's loop runs it: size, step, and a paint only when the form asks for
    // one. Answers whether it painted.
    bool frame() {
        form_.set_horizontal(0, WIDTH);
        form_.set_vertical(0, HEIGHT);
        form_.life_cycle(0.05);
        if (!form_.is_dirty() && !form_.is_layout_pending())
            return false;
        form_.paint_element(surface_, {0, 0});
        return true;
    }
    // Frames until the icons rest in their cells; false when the page never stops drawing.
    bool settle() {
        for (int i = 0; i < 200; ++i)
            if (!frame())
                return true;
        return false;
    }
    // How many of a few frames paint.
    int painted_frames(int count = 5) {
        int painted = 0;
        for (int i = 0; i < count; ++i)
            painted += frame() ? 1 : 0;
        return painted;
    }

    FormElement form_;
    IconPage* page_ = nullptr;
    RenderSurface surface_{Point{WIDTH, HEIGHT}};
};

struct LiveChange {
    const char* kind;
    const char* before;  // devicectl arguments; empty for none
    const char* after;
    const char* clock;  // ORVANE_CLOCK after the change; null to keep it
};

const LiveChange CHANGES[] = {
    {"sms", "unread sms 0", "unread sms 7", nullptr},
    {"phone", "unread calls 0", "unread calls 2", nullptr},
    {"email", "unread email 1", "unread email 3", nullptr},
    {"battery", "power battery 40", "power battery 75", nullptr},
    {"memory", "memory phys 1000 500", "memory phys 1000 1", nullptr},
    {"profile", "sound ring", "sound silent", nullptr},
    {"activesync", "connection desktop off", "connection desktop USB", nullptr},
    {"clock", "", "", "2026-05-14 09:42"},
};

TEST_F(LiveRepaintTest, AChangedDrawnIconIsPaintedAtTheNextFrameAndThePageRestsAgain) {
    for (const LiveChange& c : CHANGES) {
        SCOPED_TRACE(c.kind);
        if (*c.before != '\0') {
            ASSERT_TRUE(devicectl(c.before));
        }
        const std::u16string kind(c.kind, c.kind + std::char_traits<char>::length(c.kind));
        add(0, kind);
        ASSERT_TRUE(settle());
        refresh();
        EXPECT_EQ(painted_frames(), 0) << "the same values draw nothing";

        if (*c.after != '\0') {
            ASSERT_TRUE(devicectl(c.after));
        }
        if (c.clock != nullptr)
            setenv("ORVANE_CLOCK", c.clock, 1);
        refresh();
        EXPECT_TRUE(frame());
        EXPECT_EQ(painted_frames(), 0);
        page_->remove_icon(0, 0).reset();
        form_.make_dirty();
        ASSERT_TRUE(settle());
    }
}

TEST_F(LiveRepaintTest, IconsOfPagesNotDrawnAskForNoFrame) {
    ASSERT_TRUE(devicectl("unread sms 0"));
    add(0, u"plus");
    add(1, u"sms");
    add(1, u"clock");
    ASSERT_TRUE(settle());
    EXPECT_EQ(painted_frames(), 0);
    ASSERT_TRUE(devicectl("unread sms 4"));
    setenv("ORVANE_CLOCK", "2026-05-14 09:42", 1);
    refresh();
    EXPECT_EQ(painted_frames(), 0);
}

}  // namespace
