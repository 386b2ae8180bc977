// Multinodes: toggles stepped by clicks on their frames, movies stepped by time, frames removed
// and reloaded in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/elements/button_element.h"
#include "framework/elements/multinode_element.h"
#include "tests/elements/gallery_fixture.h"

namespace {

// Writes each change down as the new index and its origin, such as "0 user" or "1 auto". The index
// is read from the element, not from the change, so the expected texts hold only if current is
// already updated when the listener is called. Tests bind it, drive the multinode by taps,
// set_current or life_cycle, and compare the whole log.
class Changes : public MultiNodeListener {
public:
    void on_current_changed(MultiNodeElement* m, const CurrentChange& c) override {
        log.push_back(std::to_string(m->current) + (c.by_user ? " user" : " auto"));
    }
    std::vector<std::string> log;
};

// Frames of 20 x 20 at the origin; "button" frames are buttons, the others plain elements.
struct Frames {
    explicit Frames(std::vector<std::u16string_view> types) {
        for (std::size_t i = 0; i < types.size(); ++i) {
            Element* frame = types[i] == u"button" ? new ButtonElement() : new Element();
            multinode.insert_child(std::unique_ptr<Element>(frame), i, nullptr, {}, types[i]);
        }
        multinode.set_horizontal(0, 20);
        multinode.set_vertical(0, 20);
    }
    void tap() {
        multinode.mouse_button({5, 5, 0, true, false});
        multinode.mouse_button({5, 5, 0, false, false});
    }
    std::vector<bool> shown() const {
        std::vector<bool> v;
        for (const std::unique_ptr<Element>& child : multinode.children)
            v.push_back(child->visible);
        return v;
    }
    MultiNodeElement multinode;
};

TEST(MultiNode, AToggleStepsOnClicksOfItsCurrentFrame) {
    Frames f({u"button", u"button"});
    Changes changes;
    EXPECT_EQ(f.shown(), (std::vector<bool>{true, false}));
    f.tap();
    EXPECT_EQ(f.multinode.current, 1);
    EXPECT_EQ(f.shown(), (std::vector<bool>{false, true}));
    f.multinode.bind_listener(&changes);
    f.tap();
    EXPECT_EQ(f.multinode.current, 0);
    EXPECT_EQ(changes.log, std::vector<std::string>{"0 user"});
    // A click that a button not current reports does nothing.
    auto* hidden = dynamic_cast<ButtonElement*>(f.multinode.children[1].get());
    f.multinode.frame_button_listener.on_click(hidden, {5, 5, true});
    EXPECT_EQ(f.multinode.current, 0);
}

TEST(MultiNode, AFrameThatIsNotAButtonCannotBeClicked) {
    Frames f({u"button", u"node"});
    f.tap();
    EXPECT_EQ(f.multinode.current, 1);
    // The first tap hit the button of frame 0. This one lands at the same point on the plain frame
    // 1, which has no button to report it.
    f.tap();
    EXPECT_EQ(f.multinode.current, 1);
    EXPECT_EQ(f.multinode.frames[1].button, nullptr);
}

TEST(MultiNode, SetCurrentIgnoresTheSameIndexAndIndicesOutsideTheFrames) {
    Frames f({u"node", u"node", u"node"});
    Changes changes;
    f.multinode.bind_listener(&changes);
    f.multinode.set_current(0, true);
    // With three frames, 3 is the first index past the end; the others are further out, negative
    // and very large.
    for (const int outside : {3, 4, -1, 1 << 30})
        f.multinode.set_current(outside, true);
    EXPECT_EQ(f.multinode.current, 0);
    EXPECT_EQ(f.shown(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(changes.log.empty());
    f.multinode.movie = true;
    // The single entry this adds proves the listener was bound, so the empty log above means that
    // nothing was reported.
    f.multinode.life_cycle(1.0);
    EXPECT_EQ(changes.log, std::vector<std::string>{"1 auto"});
}

TEST(MultiNode, AMovieStepsByItsDelaysAtMostOnceAFrame) {
    Frames f({u"node", u"node", u"node"});
    Changes changes;
    f.multinode.bind_listener(&changes);
    f.multinode.movie = true;
    f.multinode.delay = 0.5;
    f.multinode.frames[1].delay = 2.0;
    struct Tick {
        double dt;
        int current;
    };
    // 0.5 s for frames 0 and 2, 2 s for frame 1; the remainder carries over, so after a long
    // frame the movie catches up one step a frame. Every time is exact in binary.
    const Tick ticks[] = {{0.25, 0}, {0.375, 1}, {1.75, 1}, {0.25, 2}, {0.375, 0}, {5.0, 1}, {0.125, 2}, {0.125, 0}};
    // Elapsed time runs 0.25, then 0.625, which steps and leaves 0.125. Next come 1.875 and 2.125,
    // which steps and leaves 0.125, and then exactly 0.5, which is enough to step and leaves 0.
    for (const Tick& t : ticks) {
        f.multinode.life_cycle(t.dt);
        EXPECT_EQ(f.multinode.current, t.current) << "after " << t.dt;
    }
    EXPECT_EQ(changes.log, (std::vector<std::string>{"1 auto", "2 auto", "0 auto", "1 auto", "2 auto", "0 auto"}));
    // The 5.0 tick leaves 4.5 after its one step. The next two ticks make 4.625 - 2 = 2.625 and
    // 2.75 - 0.5 = 2.25.
    EXPECT_EQ(f.multinode.elapsed, 2.25);
}

TEST(MultiNode, AHiddenMovieNeitherStepsNorCountsTime) {
    Element parent;
    auto* movie = new MultiNodeElement();
    parent.insert_child(std::unique_ptr<Element>(movie), 0, nullptr, {}, u"multinode");
    for (int i = 0; i < 2; ++i)
        movie->insert_child(std::make_unique<Element>(), static_cast<std::size_t>(i), nullptr, {}, u"node");
    movie->movie = true;
    for (Element* hide : {static_cast<Element*>(movie), &parent}) {
        hide->set_visible(false);
        parent.life_cycle(10.0);
        EXPECT_EQ(movie->current, 0);
        EXPECT_EQ(movie->elapsed, 0.0);
        hide->set_visible(true);
    }
    parent.life_cycle(0.4);
    EXPECT_DOUBLE_EQ(movie->elapsed, 0.4);
}

TEST(MultiNode, RemovingTheCurrentFrameShowsTheFirstThatStays) {
    Frames f({u"node", u"node", u"node"});
    f.multinode.set_current(2, false);
    f.multinode.remove_child(f.multinode.children[2].get(), 2).reset();
    EXPECT_EQ(f.multinode.current, 0);
    EXPECT_EQ(f.multinode.frames.size(), 2u);
    EXPECT_EQ(f.shown(), (std::vector<bool>{true, false}));

    // Removing a frame before the current one: the shown child is the one current names.
    Frames g({u"node", u"node", u"node"});
    g.multinode.set_current(1, false);
    g.multinode.remove_child(g.multinode.children[0].get(), 0).reset();
    EXPECT_EQ(g.multinode.current, 1);
    EXPECT_EQ(g.shown(), (std::vector<bool>{false, true}));
}

using MultiNodeSkin = GalleryFixture;

TEST_F(MultiNodeSkin, ReloadedInPlaceItKeepsOnlyTheNewFrames) {
    MultiNodeElement toggle;
    ASSERT_TRUE(toggle.reload(properties, u"Toggle"));
    ASSERT_TRUE(toggle.reload(properties, u"Toggle"));
    ASSERT_EQ(toggle.frames.size(), 2u);
    ASSERT_EQ(toggle.children.size(), 2u);
    EXPECT_EQ(toggle.frames[0].button, toggle.children[0].get());
    EXPECT_EQ(toggle.frames[1].button, toggle.children[1].get());
    EXPECT_TRUE(toggle.children[0]->visible) << "the new first frame is shown";
    EXPECT_FALSE(toggle.children[1]->visible);
    toggle.delete_children();
    EXPECT_TRUE(toggle.frames.empty());
    EXPECT_EQ(toggle.current, 0);
}

}  // namespace
