// Painting, the render cache, the visibility animation, the per-frame update and pointer and key
// dispatch of the element tree.
#include <memory>

#include "framework/graphics/color.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/transition.h"
#include "framework/skin/element.h"

void Element::paint(RenderSurface& surface, Point offset) {
    for (const std::unique_ptr<Element>& child : children)
        child->paint_element(surface, {offset.x + child->x - x, offset.y + child->y - y});
}

void Element::paint_element(RenderSurface& surface, Point offset) {
    // A running animation replaces the element's own drawing even when visible is already false,
    // which lets a hide play to its end.
    if (animation && animation->running()) {
        animation->draw(surface, offset);
        return;
    }
    if (!visible)
        return;
    if (cache) {
        RenderSurface& rendering = update_render_cache();
        if (cache_op)
            rendering.draw_to(surface, offset, *cache_op);
        else
            rendering.draw_to(surface, offset, KeyedCopyOp());
    } else {
        paint(surface, offset);
    }
    dirty = false;
}

RenderSurface& Element::update_render_cache() {
    // Without the cache flag the picture is redrawn on every call, as when set_visible_animated
    // needs a snapshot of an uncached element.
    if (cache && !dirty && render_cache.target != nullptr)
        return render_cache;
    render_cache.recreate({width, height});
    if (render_cache.target != nullptr) {
        render_cache.set_clip({0, 0}, {width, height});
        // Pixels that nothing paints are left holding KEY_565 instead of an earlier picture.
        render_cache.fill({0, 0}, {width, height}, SolidFillOp(KEY_565));
        paint(render_cache, {0, 0});
    }
    return render_cache;
}

void Element::life_cycle(double seconds) {
    if (animation && animation->running()) {
        animation->update(seconds);
        make_dirty();
        return;
    }
    for (const std::unique_ptr<Element>& child : children)
        child->life_cycle(seconds);
}

void Element::set_visible_animated(bool v) {
    if (v == visible)
        return;
    if (v)
        set_visible(true);
    if (animation) {
        if (animation->running()) {
            animation->direction = -animation->direction;
        } else {
            Element* top = root();
            top->set_horizontal(top->x, top->width);
            top->set_vertical(top->y, top->height);
            if (cache_op)
                animation->set_blend(cache_op->clone());
            animation->start(nullptr, v ? 1 : -1, &update_render_cache());
        }
    }
    if (!v)
        set_visible(false);
}

void Element::cancel_capture() {
    Element* holder = captured;
    if (holder == nullptr)
        return;
    // Cleared before the call, so a handler that comes back here finds no holder. The holder's
    // mouse_button passes the cancelled release on to its own captured child, which ends the whole
    // chain.
    captured = nullptr;
    PointerEvent release;
    release.cancelled = true;
    holder->mouse_button(release);
}

// The far edges are excluded: x 10 with width 20 accepts 10 to 29, and a zero size accepts
// nothing.
bool Element::hit_test(Point p) const { return x <= p.x && p.x < x + width && y <= p.y && p.y < y + height; }

bool Element::mouse_button(const PointerEvent& event) {
    if (Element* holder = captured) {
        if (!event.down || event.cancelled)
            captured = nullptr;
        holder->mouse_button(event);
        return true;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Element* child = it->get();
        if (!child->hit_test({event.x, event.y}) || !child->effectively_visible() || !child->effectively_enabled())
            continue;
        if (!child->mouse_button(event))
            continue;
        if (event.down)
            captured = child;
        return true;
    }
    return false;
}

bool Element::mouse_move(const PointerEvent& event) { return captured != nullptr && captured->mouse_move(event); }

bool Element::key_event(const KeyEvent& event) {
    for (const std::unique_ptr<Element>& child : children)
        if (child->visible && child->key_event(event))
            return true;
    return false;
}

bool Element::char_event(const std::u16string&) { return false; }
