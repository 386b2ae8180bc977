// Painting, the render cache, the visibility animation and pointer and key dispatch.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/transition.h"
#include "framework/skin/element.h"

namespace {

// An element that fills itself with one color, answers events as told and records them.
class Box : public Element {
public:
    // The log is held by reference and shared by all boxes of a tree, so their events appear in
    // one common order. It has to outlive the box.
    Box(std::string name, std::vector<std::string>& log, std::uint16_t color = 0)
        : name_(std::move(name)), log_(log), color_(color) {}
    void paint(RenderSurface& surface, Point offset) override {
        // The fill comes first, because the base class then paints the children and they must end
        // up on top.
        surface.fill(offset, {width, height}, SolidFillOp(color_));
        Element::paint(surface, offset);
    }
    bool mouse_button(const PointerEvent& e) override {
        // Logged before the base class handles the event, so a box appears ahead of its children.
        // A cancel is named first, whatever down says.
        log_.push_back(name_ +
                       (e.cancelled ? " cancel"
                        : e.down    ? " down"
                                    : " up") +
                       " " + std::to_string(e.x) + "," + std::to_string(e.y));
        // The base result is dropped; takes alone decides whether this box claims the event.
        Element::mouse_button(e);
        return takes;
    }
    bool mouse_move(const PointerEvent& e) override {
        log_.push_back(name_ + " move " + std::to_string(e.x) + "," + std::to_string(e.y));
        return true;
    }
    bool key_event(const KeyEvent&) override {
        log_.push_back(name_ + " key");
        return takes;
    }
    void life_cycle(double seconds) override {
        // The box writes its own tick before the base class passes time on, which gives the order
        // "a tick", "kid tick".
        log_.push_back(name_ + " tick");
        Element::life_cycle(seconds);
    }
    // The answer to button and key events. Tests change it between events; moves ignore it and are
    // always taken.
    bool takes = true;

private:
    std::string name_;
    std::vector<std::string>& log_;
    std::uint16_t color_;
};

struct Tree {
    Tree() {
        a = add(root, "a", {0, 0}, {60, 60});
        b = add(root, "b", {20, 20}, {60, 60});  // overlaps a, on top
        place(100);
    }
    // Lays the root out as a size x size square at the origin.
    void place(int size) {
        root.set_horizontal(0, size);
        root.set_vertical(0, size);
    }
    Box* add(Element& parent, const std::string& name, Point at, Point size, std::uint16_t color = 0) {
        auto* box = new Box(name, log, color);
        box->anchor_x = box->anchor_y = AnchorMode::MIN_SIDE;
        box->border_min = at;
        box->design_size = size;
        parent.insert_child(std::unique_ptr<Element>(box), parent.children.size(), nullptr, {}, u"node");
        return box;
    }
    static PointerEvent at(int x, int y, bool down) {
        PointerEvent e;
        e.x = x;
        e.y = y;
        e.down = down;
        return e;
    }
    std::vector<std::string> log;
    Element root;
    Box* a;
    Box* b;
};

TEST(Dispatch, TheTopMostChildGetsThePressFirst) {
    Tree t;
    EXPECT_TRUE(t.root.mouse_button(Tree::at(30, 30, true)));
    EXPECT_EQ(t.log, (std::vector<std::string>{"b down 30,30"}));
    EXPECT_EQ(t.root.captured, t.b);
    // The release ends b's capture; otherwise the second press would go to b without a search.
    t.root.mouse_button(Tree::at(30, 30, false));
    t.log.clear();
    // A box that declines is still asked first, then the press falls through to the one below, and
    // the capture goes to the box that accepted.
    t.b->takes = false;
    EXPECT_TRUE(t.root.mouse_button(Tree::at(30, 30, true)));
    EXPECT_EQ(t.log, (std::vector<std::string>{"b down 30,30", "a down 30,30"}));
    EXPECT_EQ(t.root.captured, t.a);
}

TEST(Dispatch, TheCaptureHoldsMovesAndEndsWithTheRelease) {
    Tree t;
    t.root.mouse_button(Tree::at(5, 5, true));
    // The point is outside every box, so only the capture can bring this move to a.
    EXPECT_TRUE(t.root.mouse_move(Tree::at(500, 500, false)));
    EXPECT_TRUE(t.root.mouse_button(Tree::at(500, 500, false)));
    EXPECT_EQ(t.log, (std::vector<std::string>{"a down 5,5", "a move 500,500", "a up 500,500"}));
    EXPECT_EQ(t.root.captured, nullptr);
    // 1,1 lies inside a, yet without a capture the move reaches nobody.
    EXPECT_FALSE(t.root.mouse_move(Tree::at(1, 1, false))) << "moves are never hit-tested";
    EXPECT_FALSE(t.root.mouse_button(Tree::at(500, 500, true)));
}

TEST(Dispatch, DisabledOrHiddenChildrenAreSkipped) {
    Tree t;
    t.b->set_enabled(false);
    t.root.mouse_button(Tree::at(30, 30, true));
    // Ends a's capture, so that the last press is hit-tested again with b hidden instead of
    // disabled.
    t.root.mouse_button(Tree::at(30, 30, false));
    t.b->set_enabled(true);
    t.b->set_visible(false);
    t.root.mouse_button(Tree::at(30, 30, true));
    EXPECT_EQ(t.log, (std::vector<std::string>{"a down 30,30", "a up 30,30", "a down 30,30"}));
}

TEST(Dispatch, HidingTheHolderOfACaptureCancelsIt) {
    Tree t;
    t.root.mouse_button(Tree::at(30, 30, true));
    // The root is hidden, not b itself: the cancel still travels down to the box that holds the
    // capture.
    t.root.set_visible(false);
    EXPECT_EQ(t.log, (std::vector<std::string>{"b down 30,30", "b cancel 0,0"}));
    EXPECT_EQ(t.root.captured, nullptr);
}

TEST(Dispatch, KeysGoFirstToLastToVisibleChildren) {
    Tree t;
    KeyEvent key;
    // With a declining, the key moves on to b, which takes it and makes the result true.
    t.a->takes = false;
    EXPECT_TRUE(t.root.key_event(key));
    EXPECT_EQ(t.log, (std::vector<std::string>{"a key", "b key"}));
    t.log.clear();
    // Hiding b removes it from the round, while a is asked although disabled. It declines, so the
    // root returns false.
    t.b->set_visible(false);
    t.a->set_enabled(false);
    EXPECT_FALSE(t.root.key_event(key));
    EXPECT_EQ(t.log, (std::vector<std::string>{"a key"})) << "enabled flags are not consulted";
}

// There is no bounds check; x and y must lie inside the target.
std::uint16_t pixel(const RenderSurface& s, int x, int y) { return s.target->row(y)[x]; }

// A square target filled with one color.
std::unique_ptr<RenderSurface> canvas(int size, std::uint16_t color) {
    auto target = std::make_unique<RenderSurface>(Point{size, size});
    target->fill({0, 0}, {size, size}, SolidFillOp(color));
    return target;
}

TEST(Painting, ChildrenPaintAtTheirOffsetsAndHiddenOnesNot) {
    Tree t;
    // Deletes the two default boxes, so a and b dangle until they are assigned again below.
    t.root.delete_children();
    t.a = t.add(t.root, "a", {2, 2}, {4, 4}, 0x1111);
    t.b = t.add(*t.a, "b", {1, 1}, {2, 2}, 0x2222);
    t.place(10);
    auto target = canvas(20, 0);
    t.root.paint_element(*target, {10, 10});
    // Offsets add up: 10 for the root plus 2 puts a at 12, and 1 more puts b at 13. At 11,11 there
    // is only the root, which draws nothing of its own.
    EXPECT_EQ(pixel(*target, 12, 12), 0x1111);
    EXPECT_EQ(pixel(*target, 13, 13), 0x2222);
    EXPECT_EQ(pixel(*target, 11, 11), 0);
    EXPECT_FALSE(t.root.dirty);
    t.b->set_visible(false);
    target = canvas(20, 0);
    // Set by hand, so the check below can tell that painting has passed this box by.
    t.b->dirty = true;
    t.root.paint_element(*target, {10, 10});
    EXPECT_EQ(pixel(*target, 13, 13), 0x1111);
    EXPECT_TRUE(t.b->dirty) << "a hidden element is not painted and stays dirty";
}

TEST(Painting, ACachedKeyColorShowsWhatLiesBeneath) {
    Tree t;
    t.root.delete_children();
    t.a = t.add(t.root, "a", {0, 0}, {4, 4}, KEY_565);
    t.a->cache = true;
    // This operation skips pixels of the key color when the cache is copied out, so the fill of a
    // leaves the background as it was.
    t.a->cache_op = std::make_unique<KeyedCopyOp>();
    t.place(4);
    const auto target = canvas(4, 0x0AAA);
    t.root.paint_element(*target, {0, 0});
    EXPECT_EQ(pixel(*target, 1, 1), 0x0AAA);
    // Painting allocates the cache at the size of the element.
    EXPECT_EQ(t.a->render_cache.size(), (Point{4, 4}));
    t.a->set_visible(false);
    EXPECT_EQ(t.a->render_cache.size(), (Point{0, 0})) << "hiding releases the cached pixels";
}

TEST(Animation, ARunningAnimationOwnsDrawingAndTime) {
    Tree t;
    t.root.delete_children();
    t.a = t.add(t.root, "a", {0, 0}, {4, 4}, 0x1234);
    // One pixel in the corner with a color of its own shows that the snapshot includes the
    // children.
    t.add(*t.a, "kid", {0, 0}, {1, 1}, 0x0F0F);
    t.a->set_visibility_animation(make_transition(u"scale"));
    t.place(8);
    // Hidden without animation first, so that the animated call has a change to make.
    t.a->set_visible(false);
    t.a->set_visible_animated(true);
    Transition* anim = t.a->visibility_animation();
    ASSERT_TRUE(anim->running());
    EXPECT_EQ(anim->direction, 1);
    EXPECT_EQ(anim->new_picture.size(), (Point{4, 4}));
    t.log.clear();
    // A tenth of a second moves progress to 0.5, so a full run takes 0.2 seconds.
    t.root.life_cycle(0.1);
    EXPECT_EQ(t.log, (std::vector<std::string>{"a tick"})) << "its children get no time while it runs";
    EXPECT_DOUBLE_EQ(anim->progress, 0.5);
    // The flag drops at once, while the picture keeps shrinking from where it stood.
    t.a->set_visible_animated(false);
    EXPECT_EQ(anim->direction, -1) << "reversed, not restarted";
    EXPECT_DOUBLE_EQ(anim->progress, 0.5);
    EXPECT_FALSE(t.a->visible);
    const auto target = canvas(8, 0);
    t.a->dirty = true;
    t.root.paint_element(*target, {0, 0});
    // A quarter of the size: the rendering's top-left pixel (the kid's) at the centre.
    EXPECT_EQ(pixel(*target, 1, 1), 0x0F0F) << "drawn by the animation while hidden";
    EXPECT_EQ(pixel(*target, 0, 0), 0);
    // Running backwards from 0.5, the same step reaches 0 and ends the animation.
    t.root.life_cycle(0.1);
    EXPECT_FALSE(anim->running());
    EXPECT_EQ(anim->new_picture.size(), (Point{0, 0})) << "snapshots freed at the end";
    t.log.clear();
    // With the animation over, time reaches the child again, even though a is hidden.
    t.root.life_cycle(0.1);
    EXPECT_EQ(t.log, (std::vector<std::string>{"a tick", "kid tick"}));
}

}  // namespace
