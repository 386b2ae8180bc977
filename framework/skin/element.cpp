#include "framework/skin/element.h"

#include <algorithm>
#include <string>

#include "foundation/log.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/transition.h"
#include "framework/skin/element_factory.h"
#include "framework/skin/properties.h"

Element::Element() = default;

Element::~Element() { delete_children(); }

std::size_t Element::index_of(const Element* child) const {
    const auto it = std::find_if(children.begin(), children.end(),
                                 [child](const std::unique_ptr<Element>& held) { return held.get() == child; });
    return static_cast<std::size_t>(it - children.begin());
}

Element* Element::root() {
    Element* e = this;
    while (e->parent != nullptr)
        e = e->parent;
    return e;
}

std::unique_ptr<Element> Element::remove_child(Element* child, std::size_t index) {
    if (captured == child)
        captured = nullptr;
    invalidate_chain();
    if (index >= children.size())
        return nullptr;
    std::unique_ptr<Element> removed = std::move(children[index]);
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    // Detached, so that nothing it does while its new holder keeps or destroys it reaches here.
    removed->parent = nullptr;
    return removed;
}

std::unique_ptr<Element> Element::detach_child(const Element* child) {
    const std::size_t i = index_of(child);
    if (i == children.size())
        return nullptr;
    return remove_child(children[i].get(), i);
}

void Element::insert_child(std::unique_ptr<Element> child, std::size_t index, const Properties*, SkinNode,
                           std::u16string_view) {
    child->parent = this;
    child->parent_enabled = effectively_enabled();
    child->parent_visible = effectively_visible();
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(index, children.size())), std::move(child));
    if (!layout_pending)
        invalidate_chain();
}

void Element::delete_children() {
    // The capture never outlives the child that holds it.
    captured = nullptr;
    // Each child leaves through remove_child, so that what a derived type keeps beside its
    // children (a multinode's frames, a table's ratios) leaves with it; then all are destroyed
    // in paint order.
    std::vector<std::unique_ptr<Element>> doomed(children.size());
    for (std::size_t i = children.size(); i-- > 0;)
        doomed[i] = remove_child(children[i].get(), i);
    for (std::unique_ptr<Element>& child : doomed)
        child.reset();
}

// Goes all the way to the root, because the size of a child can affect the measure of every
// ancestor.
void Element::invalidate_chain() {
    for (Element* e = this; e != nullptr; e = e->parent) {
        e->horizontal = Measure{};
        e->vertical = Measure{};
        e->layout_pending = true;
    }
}

void Element::invalidate_layout() { invalidate_chain(); }

void Element::make_dirty() {
    for (Element* e = this; e != nullptr; e = e->parent)
        e->dirty = true;
}

void Element::set_visibility_animation(std::unique_ptr<Transition> transition) { animation = std::move(transition); }

void Element::load(const Properties& properties, SkinNode node) {
    id = properties.string_attribute(node, u"id", u"");
    anchor_x = parse_anchor_mode(properties.string_attribute(node, u"anchor_x", u"")).value_or(AnchorMode::BOTH_SIDE);
    anchor_y = parse_anchor_mode(properties.string_attribute(node, u"anchor_y", u"")).value_or(AnchorMode::BOTH_SIDE);
    if (properties.has_attributes(node, AttrKind::Point)) {
        border_min = properties.point_attribute(node, u"border_min", {});
        design_size = properties.point_attribute(node, u"design_size", {});
        border_max = properties.point_attribute(node, u"border_max", {});
    }
    if (properties.has_attributes(node, AttrKind::Integer) || properties.has_attributes(node, AttrKind::Font)) {
        cache = properties.int_attribute(node, u"cache", 0) != 0;
        if (cache) {
            const std::int32_t alpha = properties.int_attribute(node, u"cache_alpha", -1);
            // The cache starts as the key color, so its plain copy skips the key: what the
            // element leaves unpainted shows what lies beneath.
            if (alpha == -1)
                cache_op = std::make_unique<KeyedCopyOp>();
            else
                cache_op = std::make_unique<AlphaOp>(alpha);
        }
    }
    const std::size_t count = properties.child_count(node);
    children.reserve(children.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const SkinNode child_node = properties.child(node, i);
        const std::u16string type = properties.string_attribute(child_node, u"type", u"");
        std::unique_ptr<Element> child = create_element(type);
        child->load(properties, child_node);
        insert_child(std::move(child), children.size(), &properties, child_node, type);
    }
    const std::u16string animation_name = properties.string_attribute(node, u"visibility_animation", u"");
    if (!animation_name.empty())
        animation = make_transition(animation_name);
}

namespace {

// One of the two inherited flags: the element's own wish, the effective state of its parent,
// and what is told when the element's effective state changes.
struct InheritedFlag {
    bool Element::*own;
    bool Element::*from_parent;
    void (Element::*changed)(bool);
};

// Calls through these member pointers still dispatch virtually, so overrides in derived types are
// told as well.
constexpr InheritedFlag VISIBILITY{&Element::visible, &Element::parent_visible, &Element::on_visible_changed};
constexpr InheritedFlag ENABLED_STATE{&Element::enabled, &Element::parent_enabled, &Element::on_enabled_changed};

bool effective(const Element& e, const InheritedFlag& flag) { return e.*flag.own && e.*flag.from_parent; }

// Stores the own flag and tells the element when its effective state changes; false (and
// nothing done) when the flag already has that value.
bool store_own(Element& e, const InheritedFlag& flag, bool value) {
    if (e.*flag.own == value)
        return false;
    // Must be read before the flag is stored. Hiding an element whose parent is already hidden
    // leaves its effective state false, so it is not told, yet it is marked dirty and true is
    // returned.
    const bool was = effective(e, flag);
    e.*flag.own = value;
    if (effective(e, flag) != was)
        (e.*flag.changed)(effective(e, flag));
    e.make_dirty();
    return true;
}

// Hands the effective state down one level; children whose own effective state changes carry it on.
void pass_down(Element& e, const InheritedFlag& flag, bool value) {
    for (const std::unique_ptr<Element>& held : e.children) {
        Element& child = *held;
        const bool was = effective(child, flag);
        child.*flag.from_parent = value;
        if (effective(child, flag) != was)
            (child.*flag.changed)(effective(child, flag));
    }
    e.make_dirty();
}

}  // namespace

void Element::set_visible(bool v) {
    // The parent is told of each change of the own flag, even when a hidden ancestor keeps the
    // effective state the same.
    if (store_own(*this, VISIBILITY, v) && parent != nullptr)
        parent->on_child_visibility_changed();
}

void Element::set_enabled(bool e) { store_own(*this, ENABLED_STATE, e); }

// An override has to call this version, or the subtree does not learn of the change. On hiding,
// the cached rendering is shrunk to nothing and a held pointer capture is cancelled.
void Element::on_visible_changed(bool effective_visible) {
    pass_down(*this, VISIBILITY, effective_visible);
    if (!effective_visible) {
        render_cache.recreate({0, 0});
        cancel_capture();
    }
}

void Element::on_enabled_changed(bool effective_enabled) { pass_down(*this, ENABLED_STATE, effective_enabled); }

Element* Element::find_child(std::u16string_view wanted) const {
    for (const std::unique_ptr<Element>& child : children)
        if (child->id == wanted)
            return child.get();
    for (const std::unique_ptr<Element>& child : children)
        if (Element* found = child->find_child(wanted))
            return found;
    return nullptr;
}

bool Element::reload(const Properties& properties, std::u16string_view node_name) {
    const std::optional<SkinNode> node = properties.find_named_node(node_name);
    if (!node)
        return false;
    delete_children();
    load(properties, *node);
    // Needed even if no child was removed or added, because the element's own sizes and anchors
    // may have changed.
    invalidate_chain();
    return true;
}

void Element::set_text_by_id(std::u16string_view wanted, const std::u16string& text) {
    for (const std::unique_ptr<Element>& child : children)
        child->set_text_by_id(wanted, text);
}

void Element::dump(int depth) const {
    const Point cache_size = render_cache.size();
    std::string line(static_cast<std::size_t>(std::max(depth, 0)), '\t');
    OutputStream& out = log();
    out << line << "{" << id << "} position=" << x << " " << y << " size=" << width << " " << height
        << " design_size=" << design_size.x << " " << design_size.y << " rs.size=" << cache_size.x << " "
        << cache_size.y << "\n";
    for (const std::unique_ptr<Element>& child : children)
        child->dump(depth + 1);
}
