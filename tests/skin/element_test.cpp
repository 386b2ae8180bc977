#include "framework/skin/element.h"

#include <gtest/gtest.h>

#include "framework/skin/skin_errors.h"
#include "tests/skin/skin_fixture.h"

namespace {

// Records the visibility and enabled notifications and its own destruction.
class Probe : public Element {
public:
    // The counter is optional. When given, it has to outlive the probe, as the destructor writes
    // to it.
    explicit Probe(std::u16string probe_id, int* destroyed = nullptr) : destroyed_(destroyed) {
        id = std::move(probe_id);
    }
    ~Probe() override {
        if (destroyed_ != nullptr)
            ++*destroyed_;
    }
    // Records the call and then hands it to the base class, so the probe behaves like a plain
    // element.
    void on_visible_changed(bool v) override {
        visible_calls.push_back(v);
        Element::on_visible_changed(v);
    }
    // Only counts; the base class is not called.
    void on_child_visibility_changed() override { ++child_visibility_calls; }
    std::vector<bool> visible_calls;
    int child_visibility_calls = 0;

private:
    int* destroyed_;
};

Probe* add(Element& parent, std::u16string id, int* destroyed = nullptr) {
    auto* p = new Probe(std::move(id), destroyed);
    parent.insert_child(std::unique_ptr<Element>(p), parent.children.size(), nullptr, {}, u"node");
    return p;
}

TEST(ElementTree, FindChildPrefersADirectChild) {
    Element root;
    Probe* first = add(root, u"a");
    Probe* deep = add(*first, u"x");
    Probe* direct = add(root, u"x");
    // The x below a comes first in the tree, yet the direct child wins. Ids are compared with
    // case, so "X" finds nothing.
    EXPECT_EQ(root.find_child(u"x"), direct);
    EXPECT_EQ(first->find_child(u"x"), deep);
    EXPECT_EQ(root.find_child(u"X"), nullptr);
    EXPECT_EQ(deep->find_child(u"x"), nullptr) << "never the element itself";
}

TEST(ElementTree, VisibilityRunsDownToThoseWhoseStateChanges) {
    Probe root(u"root");
    Probe* child = add(root, u"child");
    Probe* shown = add(*child, u"shown");
    Probe* hidden = add(*child, u"hidden");
    hidden->set_visible(false);
    // Drops the call caused by hiding this probe itself, so that only calls from changes higher up
    // are left to count.
    hidden->visible_calls.clear();
    root.set_visible(false);
    EXPECT_EQ(child->visible_calls, (std::vector<bool>{false}));
    EXPECT_EQ(shown->visible_calls, (std::vector<bool>{false}));
    // Its effective state was false before and after, so neither hiding nor showing the root tells
    // it anything.
    EXPECT_TRUE(hidden->visible_calls.empty());
    EXPECT_FALSE(shown->effectively_visible());
    root.set_visible(true);
    EXPECT_TRUE(shown->effectively_visible());
    EXPECT_FALSE(hidden->effectively_visible());
    EXPECT_TRUE(hidden->visible_calls.empty());

    // Cleared by hand, so the next checks see only what the following calls do.
    child->dirty = root.dirty = false;
    child->set_visible(true);
    EXPECT_FALSE(root.dirty) << "the current value changes nothing";
    // Still zero although hidden changed two levels below the root: only a direct parent is told,
    // as the change of child further down shows.
    EXPECT_EQ(root.child_visibility_calls, 0);
    child->set_visible(false);
    EXPECT_TRUE(root.dirty);
    EXPECT_EQ(root.child_visibility_calls, 1);
}

TEST(ElementTree, EnabledStateRunsDownWithoutTellingTheParent) {
    Probe root(u"root");
    Probe* child = add(root, u"child");
    Probe* leaf = add(*child, u"leaf");
    child->set_enabled(false);
    EXPECT_FALSE(leaf->effectively_enabled());
    // Unlike visibility, a change of the enabled flag is not reported upwards.
    EXPECT_EQ(root.child_visibility_calls, 0);
    child->set_enabled(true);
    EXPECT_TRUE(leaf->effectively_enabled());
}

TEST(ElementTree, InsertUnderAHiddenParentDerivesOneLevel) {
    Element parent;
    parent.set_visible(false);
    parent.set_enabled(false);
    auto* child = new Element();
    Probe* grandchild = add(*child, u"g");
    parent.insert_child(std::unique_ptr<Element>(child), 0, nullptr, {}, u"node");
    EXPECT_FALSE(child->effectively_visible());
    EXPECT_FALSE(child->effectively_enabled());
    EXPECT_TRUE(grandchild->parent_visible) << "kept until the next change runs through";
}

TEST(ElementTree, RemovalHandsTheChildBackAndDestructionTakesTheSubtree) {
    int destroyed = 0;
    auto root = std::make_unique<Element>();
    Probe* a = add(*root, u"a", &destroyed);
    add(*a, u"a1", &destroyed);
    Probe* b = add(*root, u"b", &destroyed);
    std::unique_ptr<Element> taken = root->detach_child(b);
    EXPECT_EQ(taken.get(), b);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(destroyed, 0) << "handed back, not destroyed";
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].get(), a);
    taken.reset();
    EXPECT_EQ(destroyed, 1);
    Element stranger;
    EXPECT_EQ(root->detach_child(&stranger), nullptr);
    EXPECT_EQ(root->remove_child(a, 5), nullptr) << "an index past the end removes nothing";
    ASSERT_EQ(root->children.size(), 1u);
    root.reset();
    EXPECT_EQ(destroyed, 3);
}

TEST(ElementTree, DeletingChildrenDropsTheCapture) {
    Element root;
    Probe* child = add(root, u"c");
    child->set_horizontal(0, 10);
    child->set_vertical(0, 10);
    // Set directly, in place of a press that the child would have to accept.
    root.captured = child;
    root.delete_children();
    EXPECT_EQ(root.captured, nullptr);
    PointerEvent up;
    EXPECT_FALSE(root.mouse_button(up)) << "no delivery to a destroyed child";
}

TEST(ElementTree, InsertInvalidatesOnceAndRemoveAlways) {
    Element root;
    auto* mid = new Element();
    root.insert_child(std::unique_ptr<Element>(mid), 0, nullptr, {}, u"node");
    root.set_horizontal(0, 10);
    root.set_vertical(0, 10);
    ASSERT_FALSE(root.layout_pending);
    ASSERT_FALSE(mid->layout_pending);
    auto* leaf = new Element();
    mid->insert_child(std::unique_ptr<Element>(leaf), 0, nullptr, {}, u"node");
    EXPECT_TRUE(root.layout_pending);
    root.layout_pending = false;
    mid->insert_child(std::make_unique<Element>(), 1, nullptr, {}, u"node");
    EXPECT_FALSE(root.layout_pending) << "the path stops at an element already pending";
    const std::unique_ptr<Element> removed = mid->remove_child(leaf, 0);
    EXPECT_EQ(removed.get(), leaf);
    EXPECT_TRUE(root.layout_pending);
    EXPECT_EQ(mid->children.size(), 1u);
}

using ElementLoad = SkinFixture;

TEST_F(ElementLoad, BuildsTheTreeOfATestForm) {
    ASSERT_TRUE(load_test_skin(192));
    Element form;
    ASSERT_TRUE(form.reload(properties_, u"FormTest"));
    EXPECT_EQ(form.id, u"FormTest");
    EXPECT_EQ(form.design_size, (Point{480, 640}));
    ASSERT_EQ(form.children.size(), 4u);
    Element* title = form.find_child(u"title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->anchor_x, AnchorMode::BOTH_SIDE);
    EXPECT_EQ(title->anchor_y, AnchorMode::MIN_SIDE);
    EXPECT_EQ(title->border_min, (Point{8, 8}));
    EXPECT_EQ(title->parent, &form);
    Element* button = form.find_child(u"btnTest");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->children.size(), 3u);
    EXPECT_NE(form.find_child(u"#pressed"), nullptr);
    form.set_horizontal(0, 480);
    form.set_vertical(0, 640);
    EXPECT_EQ(button->x, 180);
    // The button hangs from the bottom edge: 640 less a border of 20 and its height of 48 puts its
    // top at 572.
    EXPECT_EQ(button->y, 640 - 20 - 48);
    EXPECT_EQ(button->height, 48);

    EXPECT_FALSE(form.reload(properties_, u"NoSuchForm"));
    EXPECT_EQ(form.children.size(), 4u) << "a missing name changes nothing";
    // A successful reload replaces the old children instead of adding to them, so the four from
    // FormTest are gone.
    ASSERT_TRUE(form.reload(properties_, u"Plain"));
    EXPECT_TRUE(form.children.empty());
    EXPECT_TRUE(form.cache);
    ASSERT_NE(form.cache_op, nullptr);
    EXPECT_NE(dynamic_cast<KeyedCopyOp*>(form.cache_op.get()), nullptr) << "cache_alpha -1 skips the key";
    EXPECT_NE(dynamic_cast<ScaleTransition*>(form.visibility_animation()), nullptr);
    EXPECT_TRUE(form.layout_pending);
}

// One top-level node "N" with the given attributes and no children.
SkinBytes single_node(const std::function<void(SkinBytes&, SkinBytes::Attrs&)>& fill,
                      const std::vector<std::u16string>& strings) {
    SkinBytes s;
    s.tables({}, {}, strings);
    const std::uint32_t name = s.text(u"N");
    SkinBytes::Attrs attrs;
    // fill writes the attribute names into the same bytes, so it has to run before the entry that
    // refers to them is written.
    fill(s, attrs);
    s.set_root(s.entry(name, attrs, 0));
    return s;
}

TEST_F(ElementLoad, AttributesApplyOnlyWhenTheirKindIsPresent) {
    // anchor_x in lower case, no point attributes, cache 0 with an alpha that must be ignored.
    const SkinBytes s = single_node(
        [](SkinBytes& b, SkinBytes::Attrs& a) {
            const std::uint32_t cache = b.text(u"cache");
            const std::uint32_t cache_alpha = b.text(u"cache_alpha");
            const std::uint32_t anchor = b.text(u"anchor_x");
            const std::uint32_t anim = b.text(u"visibility_animation");
            // String attributes hold an index into the string table: 0 is "center" and 1 is
            // "Scale".
            a.integer(cache, 0).integer(cache_alpha, 128).string(anchor, 0).string(anim, 1);
        },
        {u"center", u"Scale"});
    ASSERT_TRUE(load_bytes(s));
    Element e;
    // These members are given values the node does not mention or should override, so the checks
    // can tell a kept value from a loaded one.
    e.border_min = {5, 5};
    e.anchor_x = AnchorMode::CENTER;
    auto kept = std::make_unique<ScaleTransition>();
    e.set_visibility_animation(std::move(kept));
    e.cache_op = std::make_unique<CopyOp>();
    e.load(properties_, node(u"N"));
    // Anchor names are matched with case. "center" is not recognized and gives BOTH_SIDE, not the
    // CENTER that was set before.
    EXPECT_EQ(e.anchor_x, AnchorMode::BOTH_SIDE);
    // The node has no point attribute, so the earlier value survives.
    EXPECT_EQ(e.border_min, (Point{5, 5}));
    EXPECT_FALSE(e.cache);
    EXPECT_NE(dynamic_cast<CopyOp*>(e.cache_op.get()), nullptr) << "left as it was";
    // Transition names are matched with case as well: "Scale" finds none, and the transition set
    // before is removed.
    EXPECT_EQ(e.visibility_animation(), nullptr) << "a name without a transition leaves none";

    // The same element is loaded again with the cache on; this time the alpha value counts and
    // selects an AlphaOp.
    const SkinBytes alpha = single_node(
        [](SkinBytes& b, SkinBytes::Attrs& a) {
            const std::uint32_t cache = b.text(u"cache");
            const std::uint32_t cache_alpha = b.text(u"cache_alpha");
            a.integer(cache, 1).integer(cache_alpha, 128);
        },
        {});
    ASSERT_TRUE(load_bytes(alpha));
    e.load(properties_, node(u"N"));
    const auto* op = dynamic_cast<AlphaOp*>(e.cache_op.get());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->level(), 2);
}

TEST_F(ElementLoad, AnUnregisteredTypeThrowsAfterEarlierChildren) {
    SkinBytes s;
    s.tables({}, {}, {u"node", u"Text", u""});
    const std::uint32_t name = s.text(u"N");
    const std::uint32_t type = s.text(u"type");
    // Reserves three child slots, which the set_child calls fill in once the child nodes are
    // written.
    const std::uint32_t top = s.entry(name, SkinBytes::Attrs{}, 3);
    s.set_child(top + 12, 0, s.node(SkinBytes::Attrs{}.string(type, 0), 0));
    s.set_child(top + 12, 1, s.node(SkinBytes::Attrs{}.string(type, 1), 0));
    s.set_child(top + 12, 2, s.node(SkinBytes::Attrs{}, 0));
    s.set_root(top);
    ASSERT_TRUE(load_bytes(s));
    Element e;
    // Written as try and catch, since the test also reads the type name carried by the exception.
    try {
        e.load(properties_, node(u"N"));
        FAIL() << "no exception";
    } catch (const tavrin::NodeNotRegistered& error) {
        EXPECT_EQ(error.type, u"Text");
    }
    // Loading is not rolled back: the first child stays, the second throws, and the third is never
    // reached.
    EXPECT_EQ(e.children.size(), 1u);
}

TEST_F(ElementLoad, DumpWritesOneIndentedLinePerElement) {
    Element root;
    root.id = u"root";
    auto* child = new Element();
    child->id = u"kid";
    root.insert_child(std::unique_ptr<Element>(child), 0, nullptr, {}, u"node");
    root.design_size = {3, 4};
    root.set_horizontal(1, 20);
    root.set_vertical(2, 30);
    LogCapture capture(device_);
    root.dump(0);
    const std::string text = capture.text();
    EXPECT_NE(text.find("{root} position=1 2 size=20 30 design_size=3 4 rs.size=0 0\n\t{kid} position=1 2 size=20 30"),
              std::string::npos)
        << text;
}

}  // namespace
