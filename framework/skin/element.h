#pragma once
// The root type of everything on screen: a rectangle with an id, anchoring, visibility and
// enabled flags, an optional cached rendering and an ordered list of owned children. Every
// element of one tree keeps x and y in the coordinate space of its form.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graphics/geometry.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "framework/graphics/transition.h"
#include "framework/skin/input_event.h"
#include "framework/skin/layout.h"
#include "framework/skin/skin_file.h"

class ListenerBase;
class Properties;

// A (preferred, minimum) size along one axis; preferred -1 means not measured.
struct Measure {
    std::int32_t preferred = -1;
    std::int32_t minimum = -1;
    friend constexpr bool operator==(Measure a, Measure b) = default;
};

class Element {
public:
    Element();
    // Destroys every child exactly once. A child is destroyed only through its parent's list,
    // which it has left by then.
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Detaches the child at index and hands it to the caller, who destroys it by dropping it;
    // null when index is past the end.
    [[nodiscard]] virtual std::unique_ptr<Element> remove_child(Element* child, std::size_t index);
    // Takes ownership and inserts at index (index = count appends). The last three arguments are
    // what the loader had; table elements read the child's placement from them.
    virtual void insert_child(std::unique_ptr<Element> child, std::size_t index, const Properties* properties,
                              SkinNode node, std::u16string_view type);
    virtual void on_child_visibility_changed() {}
    // Logs the subtree, one line per element, indented by depth TABs.
    virtual void dump(int depth) const;
    // Offers a text to the subtree; text-family elements take it when the id is theirs.
    virtual void set_text_by_id(std::u16string_view id, const std::u16string& text);
    virtual void load(const Properties& properties, SkinNode node);
    virtual void on_enabled_changed(bool effective_enabled);
    virtual void on_visible_changed(bool effective_visible);
    virtual void life_cycle(double seconds);
    virtual void paint(RenderSurface& surface, Point offset);
    virtual void layout_horizontal();
    virtual void layout_vertical();
    virtual void measure_horizontal(Measure& pair);
    virtual void measure_vertical(Measure& pair);
    virtual bool hit_test(Point p) const;
    // The captured child's answer; false without a capture. Moves are never hit-tested.
    virtual bool mouse_move(const PointerEvent& event);
    virtual bool mouse_button(const PointerEvent& event);
    virtual bool key_event(const KeyEvent& event);
    virtual bool char_event(const std::u16string& character);

    void set_visible(bool v);
    void set_enabled(bool e);
    bool effectively_visible() const { return visible && parent_visible; }
    bool effectively_enabled() const { return enabled && parent_enabled; }
    // The first element of that id below this one, direct children first; never this one.
    Element* find_child(std::u16string_view wanted) const;
    // Rebuilds the tree from a top-level node; false (and nothing changed) when the skin lacks it.
    bool reload(const Properties& properties, std::u16string_view node_name);
    void delete_children();
    // remove_child of a direct child wherever it stands; null when it is not one.
    [[nodiscard]] std::unique_ptr<Element> detach_child(const Element* child);
    // Marks this element and every ancestor dirty.
    void make_dirty();
    // Marks this element and every ancestor as needing measure and layout.
    void invalidate_layout();

    // Layout (see layout.h for the placement rules).
    Measure measured_horizontal();
    Measure measured_vertical();
    void set_horizontal(std::int32_t new_x, std::int32_t new_width);
    void set_vertical(std::int32_t new_y, std::int32_t new_height);
    void set_border_min(Point p);
    void set_design_size(Point p);

    // Painting: the one entry used to draw an element, honouring animation, visibility and cache.
    void paint_element(RenderSurface& surface, Point offset);
    RenderSurface& update_render_cache();
    // Shows or hides through the visibility animation, when there is one.
    void set_visible_animated(bool v);

    Transition* visibility_animation() const { return animation.get(); }
    void set_visibility_animation(std::unique_ptr<Transition> transition);
    bool is_dirty() const { return dirty; }
    bool is_layout_pending() const { return layout_pending; }
    Element* root();

    std::unique_ptr<Transition> animation;
    std::u16string id;
    Element* parent = nullptr;         // not owned
    ListenerBase* listener = nullptr;  // told about size changes; not owned
    AnchorMode anchor_x = AnchorMode::BOTH_SIDE;
    AnchorMode anchor_y = AnchorMode::BOTH_SIDE;
    Point border_min;
    Point design_size;
    Measure horizontal;
    Measure vertical;
    Point border_max;
    bool visible = true;
    bool parent_visible = true;
    bool enabled = true;
    bool parent_enabled = true;
    bool dirty = true;
    bool layout_pending = true;
    Element* captured = nullptr;  // the child holding the pointer capture
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderSurface render_cache;
    bool cache = false;
    std::unique_ptr<BlendOp565> cache_op;
    std::vector<std::unique_ptr<Element>> children;  // in paint order

protected:
    // Marks both measures not measured and sets layout_pending up to the root.
    void invalidate_chain();
    // The index of a direct child, or the count when it is not one.
    std::size_t index_of(const Element* child) const;
    // Releases the capture, sending the holder a cancelled release at (0, 0).
    void cancel_capture();
};
