#include "framework/elements/vlist_element.h"

#include <algorithm>
#include <cmath>

#include "framework/app/application.h"
#include "framework/skin/properties.h"

namespace {

// Truncates toward zero, so -3.7 becomes -3.
std::int32_t whole(double v) { return static_cast<std::int32_t>(v); }

// The height a row is drawn with: its display height truncated.
std::int32_t drawn_height(const ListItemElement* row) { return whole(row->display_height); }

// A row holds the highlight when it may be selected and shows at least one pixel line: a row
// squeezed below a pixel has no place for it (and would divide a position by zero).
bool holds_highlight(const ListItemElement* row) { return row->selectable && drawn_height(row) >= 1; }

// A row found by a walk over the rows from the content's top.
struct PlacedRow {
    // -1 stands for no row; the other fields then hold no position.
    std::int32_t index = -1;
    double top = 0.0;
    double height = 0.0;
    bool found() const { return index != -1; }
};

// The selectable rows that show inside the band between the scroll borders.
struct VisibleRows {
    PlacedRow first;
    PlacedRow last;
};

}  // namespace

class VListElement::Dispatch {
public:
    explicit Dispatch(VListElement& list) : list_(list) { ++list_.dispatch_depth_; }
    ~Dispatch() {
        if (--list_.dispatch_depth_ == 0)
            list_.retired_rows_.clear();
    }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

private:
    VListElement& list_;
};

VListElement::VListElement() : highlight_op(std::make_unique<CopyOp>()) {}

VListElement::~VListElement() {
    // The rows go first, while everything they might reach is still whole.
    rows.clear();
    retired_rows_.clear();
}

void VListElement::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    scroll_border_min = properties.point_attribute(node, u"scroll_border_min", {}).y;
    scroll_border_max = properties.point_attribute(node, u"scroll_border_max", {}).y;
    grow = properties.int_attribute(node, u"grow", 0) != 0;
    highlight = properties.picture_attribute(node, u"highlight", Picture());
    // -1, also the value without the attribute, selects plain copying over blending.
    const std::int32_t alpha = properties.int_attribute(node, u"highlight_alpha", -1);
    if (alpha == -1)
        highlight_op = std::make_unique<CopyOp>();
    else
        highlight_op = std::make_unique<AlphaOp>(alpha);
}

// Rows and their contents.

void VListElement::set_provider(ListItemProvider* new_provider) {
    provider = new_provider;
    // Rows made by the former provider must go, and resetting the count does that even when the
    // number stays the same.
    set_count(count);
}

// Resets the list to an empty window at the top. The press is cancelled first, while its row still
// exists; waiting refreshes are dropped because their indexes belonged to the old contents. No row
// is created here: that happens in the next refill.
void VListElement::set_count(std::int32_t n) {
    cancel_press();
    count = std::max(n, 0);
    clear_rows();
    deferred_refresh_.clear();
    highlight_position = -1.0;
    before_index = -1;
    end_index = 0;
    rows_height = rows_target_height = 0;
    offset = scroll_border_min;
    velocity = 0.0;
    refill_pending = true;
    if (grow)
        invalidate_layout();
    else
        make_dirty();
}

void VListElement::scroll_to(std::int32_t index) {
    // A reset would take away the row under the stylus, so the request is dropped during a press.
    if (pressed_row != nullptr)
        return;
    set_count(count);
    const std::int32_t i = std::clamp(index, 0, count);
    // Leaves an empty window just before the wanted row. Index 4 gives before_index 3 and
    // end_index 4, so the next refill creates row 4 at the top border. An index equal to the count
    // leaves nothing to add below, and refill then builds the rows upward from the end.
    before_index = i - 1;
    end_index = i;
}

void VListElement::refresh_item(std::int32_t index) {
    if (dispatch_depth_ > 0) {
        deferred_refresh_.push_back(index);
        return;
    }
    if (index <= before_index || index >= end_index)
        return;
    for (const std::unique_ptr<ListItemElement>& row : rows)
        if (row->index == index) {
            fill_row(row.get(), index, false);
            return;
        }
}

void VListElement::refresh_all() {
    if (dispatch_depth_ > 0) {
        for (const std::unique_ptr<ListItemElement>& row : rows)
            deferred_refresh_.push_back(row->index);
        return;
    }
    // A refill may run a provider that changes the list; walk a copy.
    std::vector<ListItemElement*> shown;
    shown.reserve(rows.size());
    for (const std::unique_ptr<ListItemElement>& row : rows)
        shown.push_back(row.get());
    for (ListItemElement* row : shown)
        fill_row(row, row->index, false);
}

void VListElement::apply_deferred() {
    if (dispatch_depth_ > 0)
        return;
    std::vector<std::int32_t> pending;
    // Swapped out before the loop, so that refreshes requested by a provider meanwhile collect in
    // a fresh list instead of changing the one being walked.
    pending.swap(deferred_refresh_);
    for (const std::int32_t index : pending)
        refresh_item(index);
}

void VListElement::clear_rows() {
    std::vector<std::unique_ptr<ListItemElement>> doomed;
    doomed.swap(rows);
    for (std::unique_ptr<ListItemElement>& row : doomed)
        delete_row(std::move(row));
}

void VListElement::delete_row(std::unique_ptr<ListItemElement> row) {
    if (row.get() == pressed_row)
        pressed_row = nullptr;
    // Inside a hand-over the row may still be running its own handler: it waits for the end.
    if (dispatch_depth_ > 0)
        retired_rows_.push_back(std::move(row));
}

// The order matters: the contents are refreshed before the layout measures them, and materialise
// reads the resulting height right after this returns.
void VListElement::fill_row(ListItemElement* row, std::int32_t index, bool is_new) {
    row->index = index;
    row->refresh(this, is_new);
    row->set_visible(true);
    layout_row(row);
    update_row_state(row);
}

void VListElement::layout_row(ListItemElement* row) {
    if (!row->is_layout_pending())
        return;
    // The width goes first because the measured height can depend on it, as with wrapped text.
    row->set_horizontal(0, width);
    row->set_vertical(0, row->measured_vertical().preferred);
}

void VListElement::update_row_state(ListItemElement* row) {
    // A press held by a child, such as a button in the row, leaves the row itself in its normal
    // look.
    const bool pressed = row == pressed_row && row->captured == nullptr;
    if (Element* normal = row->find_child(u"#vlist_normal"))
        normal->set_visible(!pressed);
    if (Element* shown_pressed = row->find_child(u"#vlist_pressed"))
        shown_pressed->set_visible(pressed);
    if (Element* selected = row->find_child(u"#vlist_selected"))
        selected->set_visible(false);
}

// The refill.

std::int32_t VListElement::fill_height() const {
    // The height of a growing list follows from its rows, so filling up to that height would be
    // circular; the client height of the window serves as the limit instead.
    if (!grow)
        return height;
    Application* app = Application::instance();
    return app != nullptr ? app->client_rect().client_height : height;
}

ListItemElement* VListElement::materialise(std::int32_t index, bool first) {
    std::unique_ptr<ListItemElement> made = provider->create_item(this, index);
    if (made == nullptr)
        return nullptr;
    ListItemElement* row = made.get();
    rows.insert(first ? rows.begin() : rows.end(), std::move(made));
    fill_row(row, index, true);
    row->display_height = row->height;
    rows_height += row->height;
    rows_target_height += row->height;
    return row;
}

void VListElement::drop_first_row() {
    ListItemElement* row = rows.front().get();
    if (row == pressed_row)
        cancel_press();
    offset += drawn_height(row);
    rows_height -= drawn_height(row);
    rows_target_height -= row->height;
    before_index = row->index;
    std::unique_ptr<ListItemElement> dropped = std::move(rows.front());
    rows.erase(rows.begin());
    delete_row(std::move(dropped));
}

void VListElement::drop_last_row() {
    ListItemElement* row = rows.back().get();
    if (row == pressed_row)
        cancel_press();
    rows_height -= drawn_height(row);
    rows_target_height -= row->height;
    end_index = row->index;
    std::unique_ptr<ListItemElement> dropped = std::move(rows.back());
    rows.pop_back();
    delete_row(std::move(dropped));
}

void VListElement::refill() {
    if (provider == nullptr)
        return;
    const std::int32_t h = fill_height();
    while (before_index != -1 && offset > 0) {
        const std::int32_t index = before_index;
        const ListItemElement* row = materialise(index, true);
        if (row == nullptr) {
            drop_index(index);
            continue;
        }
        offset -= row->height;
        before_index -= 1;
    }
    if (highlight_speed < 0 && before_index == -1)
        offset = std::min(offset, static_cast<double>(scroll_border_min));
    while (!rows.empty() && rows.front()->display_height < -offset)
        drop_first_row();
    while (end_index < count && rows_height + offset < h) {
        if (materialise(end_index, false) == nullptr)
            count -= 1;
        else
            end_index += 1;
    }
    if (highlight_speed > 0 && before_index != -1 && end_index == count)
        offset = std::max(offset, static_cast<double>(h - rows_height - scroll_border_max));
    while (!rows.empty() && rows_height + offset - drawn_height(rows.back().get()) > h)
        drop_last_row();
    if (refill_pending) {
        const double bottom = h - scroll_border_max;
        const double gap = bottom - (rows_height + offset);
        if (gap > 0)
            offset = std::min(offset + gap, static_cast<double>(scroll_border_min));
        while (before_index != -1 && rows_height + offset < bottom) {
            const std::int32_t index = before_index;
            const double room = (h - rows_height - scroll_border_max) - offset;
            const ListItemElement* row = materialise(index, true);
            if (row == nullptr) {
                drop_index(index);
                continue;
            }
            before_index -= 1;
            // A row taller than the room lies partly above the top, and the content ends
            // exactly at the bottom border; one that fits pushes the rows below down.
            if (row->height > room)
                offset += room - row->height;
        }
    }
    refill_pending = false;
}

void VListElement::drop_index(std::int32_t index) {
    count -= 1;
    if (index >= end_index)
        return;
    if (before_index >= index)
        before_index -= 1;
    for (const std::unique_ptr<ListItemElement>& row : rows)
        if (row->index > index)
            row->index -= 1;
    end_index -= 1;
}

// Pointer input.

RowHit VListElement::row_at(Point point) const {
    std::int32_t y0 = y + whole(offset);
    for (const std::unique_ptr<ListItemElement>& row : rows) {
        const std::int32_t y1 = y0 + drawn_height(row.get());
        if (y0 <= point.y && point.y < y1)
            return {row.get(), {point.x - x, point.y - y0}};
        y0 = y1;
    }
    return {};
}

void VListElement::cancel_press() {
    ListItemElement* row = pressed_row;
    if (row == nullptr)
        return;
    {
        Dispatch scope(*this);
        // Cleared first, so that whatever the row's cancel sets off sees no press.
        pressed_row = nullptr;
        row_event.down = false;
        row_event.cancelled = true;
        row->mouse_button(row_event);
        update_row_state(row);
    }
    // Has to follow the end of the scope above, since it does nothing while a dispatch is open.
    // When called from within another dispatch it leaves the work to that one.
    apply_deferred();
}

// True when the first item has been pulled below the top border, or the last one above the bottom
// border.
bool VListElement::pulled_beyond_end() const {
    return (before_index == -1 && offset - scroll_border_min > 0) ||
           (end_index == count && (height - rows_height - scroll_border_max) - offset > 0);
}

void VListElement::handle_button(const PointerEvent& event) {
    // From here on tracker.active equals event.down, so the first branch below handles presses and
    // the rest releases.
    tracker.reset(event);
    const Point point{event.x, event.y};
    if (tracker.active) {
        cancel_press();
        if (velocity != 0.0)
            return;  // a press on a moving list presses no row
        const RowHit hit = row_at(point);
        pressed_row = hit.row;
        if (hit.row == nullptr)
            return;
        row_event = {hit.point.x, hit.point.y, event.time, true, false};
        if (!hit.row->mouse_button(row_event))
            update_row_state(hit.row);
        return;
    }
    if (pressed_row != nullptr) {
        // A release that still has a pressed row is a tap, so it must not fling the list.
        velocity = 0.0;
        const RowHit hit = row_at(point);
        if (hit.row != pressed_row)
            cancel_press();
        // Read again because cancel_press clears it when the stylus was lifted over another row or
        // none; no selection is reported then.
        ListItemElement* row = pressed_row;
        if (row == nullptr)
            return;
        if (row->captured != nullptr) {
            // The child holding the press (a button in the row) gets the release and clicks.
            pressed_row = nullptr;
            row_event = {hit.point.x, hit.point.y, event.time, false, false};
            row->mouse_button(row_event);
            update_row_state(row);
            return;
        }
        if (provider != nullptr)
            provider->on_select(this, row->index);
        // Ends the press after the selection. If the provider reset the list in on_select, the
        // press is gone already and this does nothing.
        cancel_press();
        return;
    }
    if (pulled_beyond_end())
        velocity = 0.0;  // the spring-back takes over
    else
        velocity = std::clamp(-tracker.velocity_y, -MAX_FLING, MAX_FLING);
}

bool VListElement::mouse_button(const PointerEvent& event) {
    {
        Dispatch scope(*this);
        handle_button(event);
        // Pointer input hides the keyboard highlight; a negative position means that none is
        // shown.
        highlight_position = -1.0;
        make_dirty();
    }
    apply_deferred();
    return true;
}

bool VListElement::mouse_move(const PointerEvent& event) {
    tracker.add_move(event);
    // A zero height would be a divisor below.
    if (!tracker.active || height == 0)
        return true;
    const double dy = tracker.last_delta().y;
    // Dragging past an end meets growing resistance. In a height of 200, a pull of 50 beyond the
    // border halves each further step, and from 100 on the content stops following.
    double factor = 1.0;
    if (dy > 0 && before_index == -1) {
        const double excess = offset - scroll_border_min;
        if (excess > 0)
            factor = std::max(0.0, 1.0 - excess * 2.0 / height);
    } else if (dy < 0 && end_index == count) {
        const double gap = (height - rows_height - scroll_border_max) - offset;
        if (gap > 0)
            factor = std::max(0.0, 1.0 - gap * 2.0 / height);
    }
    offset += dy * factor;
    clamp_to_content();
    // The stylus has left the tap box, so the gesture is a scroll and no longer a press on the
    // row.
    if (pressed_row != nullptr && tracker.hold_time < 0)
        cancel_press();
    row_event.time = event.time;
    highlight_position = -1.0;
    make_dirty();
    return true;
}

void VListElement::clamp_to_content() {
    if (!grow)
        return;
    // The top is checked last and so wins when the content is shorter than the room: it then rests
    // at the top border.
    const double lowest = height - scroll_border_max - rows_height;
    if (end_index == count && offset < lowest) {
        offset = lowest;
        velocity = 0.0;
    }
    if (before_index == -1 && offset > scroll_border_min) {
        offset = scroll_border_min;
        velocity = 0.0;
    }
}

// Painting and layout.

void VListElement::paint(RenderSurface& surface, Point position) {
    refill();
    const auto top = static_cast<std::int32_t>(std::floor(offset));
    if (top > 0) {
        const ClipScope band(surface, position, {width, top});
        Element::paint(surface, position);
    }
    const std::int32_t rest = height - rows_height - top;
    if (rest > 0) {
        const ClipScope band(surface, {position.x, position.y + top + rows_height}, {width, rest});
        Element::paint(surface, position);
    }
    const ClipScope inside(surface, position, {width, height});
    std::int32_t row_y = position.y + top;
    for (const std::unique_ptr<ListItemElement>& row : rows) {
        const std::int32_t h = drawn_height(row.get());
        {
            const ClipScope cell(surface, {position.x, row_y}, {width, h});
            row->paint_element(surface, {position.x, row_y});
        }
        row_y += h;
    }
    if (highlight.bitmap.get() == nullptr || highlight.bitmap.get() == empty_bitmap().get() || highlight_position < 0.0)
        return;
    const HighlightBox box = highlight_geometry(highlight_position);
    // The geometry is in form coordinates; the surface may hold the list elsewhere.
    highlight.draw(surface, {position.x, position.y + whole(box.y - y)}, {width, whole(box.height)}, *highlight_op);
}

void VListElement::measure_vertical(Measure& pair) {
    Element::measure_vertical(pair);
    if (!grow)
        return;
    // rows_height is known only after the rows exist. The minimum stays at the two borders, so a
    // parent may still squeeze a growing list.
    refill();
    pair.preferred = std::max(pair.preferred, rows_height + scroll_border_max + scroll_border_min);
    pair.minimum = std::max(pair.minimum, scroll_border_max + scroll_border_min);
}

void VListElement::layout_horizontal() {
    Element::layout_horizontal();
    for (const std::unique_ptr<ListItemElement>& row : rows) {
        row->invalidate_layout();
        layout_row(row.get());
    }
}

void VListElement::layout_vertical() {
    Element::layout_vertical();
    refill_pending = true;
    // Keeps the end of the list in view as the height shrinks: from 300 to 200, an offset of -100
    // becomes -200.
    if (height < last_height && end_index == count)
        offset -= last_height - height;
    last_height = height;
}

void VListElement::on_visible_changed(bool effective_visible) {
    Element::on_visible_changed(effective_visible);
    for (const std::unique_ptr<ListItemElement>& row : rows)
        row->set_visible(effective_visible);
}

// Motion.

void VListElement::life_cycle(double seconds) {
    Element::life_cycle(seconds);
    const double start_offset = offset;
    tracker.tick(seconds);
    const std::int32_t anchor = pressed_row != nullptr ? pressed_row->index : before_index + 1;
    const std::int32_t old_rows_height = rows_height;
    rows_height = rows_target_height = 0;
    bool changed = false;
    for (const std::unique_ptr<ListItemElement>& row : rows) {
        row->life_cycle(seconds);
        const double old = row->display_height;
        layout_row(row.get());
        const double target = row->height;
        if (old != target)
            changed = true;
        row->animating = !approach_value(row->display_height, target, ROW_HEIGHT_SPEED * seconds);
        rows_height += drawn_height(row.get());
        rows_target_height += row->height;
        const double grown = row->display_height - old;
        if (row->index < anchor)
            offset -= grown;
        else if (row->index == anchor)
            offset -= grown * 0.5;
    }

    offset += velocity * seconds;
    clamp_to_content();
    refill();
    if (rows.empty()) {
        offset = scroll_border_min;
        velocity = 0.0;
    }
    clamp_to_content();

    double friction = abs_value(velocity) * FRICTION_RATE + FRICTION_CONSTANT;
    if (pressed_row == nullptr && tracker.active)
        friction *= STYLUS_DOWN_FACTOR;
    if (velocity < 0)
        velocity = std::min(0.0, velocity + friction * seconds);
    const double gap = (height - scroll_border_max - rows_target_height) - offset;
    if (velocity < 0 && end_index == count && gap > 0)
        velocity = std::min(0.0, velocity + (gap + 1.0) * EDGE_SPRING * seconds);
    if (velocity > 0)
        velocity = std::max(0.0, velocity - friction * seconds);
    const double excess = offset - scroll_border_min;
    if (velocity > 0 && before_index == -1 && excess > 0)
        velocity = std::max(0.0, velocity - (excess + 1.0) * EDGE_SPRING * seconds);

    if (!tracker.active && velocity == 0.0 && !rows.empty()) {
        if (before_index == -1 && excess >= 0)
            approach_value(offset, scroll_border_min, SPRING_BACK_SPEED * seconds);
        else if (end_index == count && gap >= 0)
            approach_value(offset, height - scroll_border_max - rows_target_height, SPRING_BACK_SPEED * seconds);
    }
    // The content moved under the resting stylus.
    if (tracker.active && pressed_row != nullptr && row_at({tracker.press.x, tracker.press.y}).row != pressed_row)
        cancel_press();
    if (grow && rows_height != old_rows_height)
        invalidate_layout();

    if (!visible || !parent_visible)
        return;
    if (offset != start_offset || changed)
        make_dirty();
    for (const std::unique_ptr<ListItemElement>& row : rows)
        if (row->is_dirty() || row->is_layout_pending()) {
            make_dirty();
            break;
        }
    if (highlight_position >= 0.0 && highlight_speed != 0.0)
        glide_highlight(seconds);
}

// The keyboard highlight.

namespace {

// Walks the rows from the content's top (the list's y plus the offset), each as high as it is
// drawn, and hands each row with its top and height to the visitor.
template <class Visit>
void walk_rows(const std::vector<std::unique_ptr<ListItemElement>>& rows, double top, Visit&& visit) {
    for (const std::unique_ptr<ListItemElement>& row : rows) {
        const std::int32_t h = drawn_height(row.get());
        visit(row.get(), top, static_cast<double>(h));
        top += h;
    }
}

}  // namespace

// Turns a fractional item index into a place in form coordinates, by interpolating between e, the
// last usable row at or before p, and m, the first one after it. With row 2 at 100, 40 high, and
// row 4 at 180, 60 high, position 3 gives 140 and a height of 50. Rows that cannot hold the
// highlight are passed over. With a neighbour on one side only, that row's height serves as the
// step.
HighlightBox VListElement::highlight_geometry(double p) const {
    PlacedRow e, m;
    walk_rows(rows, y + offset, [&](const ListItemElement* row, double top, double h) {
        if (!holds_highlight(row))
            return;
        if (row->index <= p)
            e = {row->index, top, h};
        else if (!m.found())
            m = {row->index, top, h};
    });
    if (!e.found() && !m.found())
        return {};
    if (!e.found())
        return {(p - m.index) * m.height + m.top, m.height};
    if (!m.found())
        return {(p - e.index) * e.height + e.top, e.height};
    const double span = m.index - e.index;
    return {((m.index - p) * e.top + (p - e.index) * m.top) / span,
            ((m.index - p) * e.height + (p - e.index) * m.height) / span};
}

double VListElement::position_at(double at) const {
    PlacedRow e, m;
    walk_rows(rows, y + offset, [&](const ListItemElement* row, double top, double h) {
        if (!holds_highlight(row))
            return;
        if (top <= at)
            e = {row->index, top, h};
        else if (!m.found())
            m = {row->index, top, h};
    });
    if (!e.found() && !m.found())
        return -1.0;
    if (!e.found())
        return m.index + (at - m.top) / m.height;
    if (!m.found())
        return e.index + (at - e.top) / e.height;
    return ((at - e.top) * m.index + (m.top - at) * e.index) / (m.top - e.top);
}

namespace {

VisibleRows find_visible(const std::vector<std::unique_ptr<ListItemElement>>& rows, double top, double band_top,
                         double band_bottom) {
    VisibleRows found;
    walk_rows(rows, top, [&](const ListItemElement* row, double row_top, double h) {
        if (!holds_highlight(row) || row_top >= band_bottom || row_top + h <= band_top)
            return;
        if (!found.first.found())
            found.first = {row->index, row_top, h};
        found.last = {row->index, row_top, h};
    });
    return found;
}

}  // namespace

std::pair<std::int32_t, std::int32_t> VListElement::visible_range() const {
    const VisibleRows v = find_visible(rows, y + offset, y + scroll_border_min, y + height - scroll_border_max);
    // Both are -1 when no selectable row is visible.
    return {v.first.index, v.last.index};
}

std::pair<double, double> VListElement::visible_span() const {
    const VisibleRows v = find_visible(rows, y + offset, y + scroll_border_min, y + height - scroll_border_max);
    return {v.first.top, v.last.top + v.last.height};
}

std::int32_t VListElement::next_selectable(double position, bool forward) const {
    if (forward) {
        for (const std::unique_ptr<ListItemElement>& row : rows)
            if (holds_highlight(row.get()) && row->index > position)
                return row->index;
    } else {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            if (holds_highlight(it->get()) && (*it)->index < position)
                return (*it)->index;
    }
    return whole(position + 0.5);
}

// Moves the highlight in pixels and then converts the result back to an item position, so rows of
// different heights are crossed at an even speed. Up to one key step of speed it brakes toward the
// next selectable row; faster, from repeated keys, it runs on without braking.
void VListElement::glide_highlight(double seconds) {
    const HighlightBox here = highlight_geometry(highlight_position);
    double y1 = here.y + highlight_speed * seconds;
    // At the lowest speed and exactly on an item the glide has arrived.
    if (abs_value(highlight_speed) == HIGHLIGHT_MIN_SPEED && highlight_position == std::trunc(highlight_position)) {
        y1 = here.y;
        highlight_speed = 0.0;
    } else if (abs_value(highlight_speed) <= HIGHLIGHT_KEY_STEP) {
        const bool down = highlight_speed > 0;
        const double ty = highlight_geometry(next_selectable(highlight_position, down)).y;
        const double d = ty - here.y;
        if (abs_value(d) > HIGHLIGHT_SNAP) {
            // The deceleration that brings the speed to 0 over the distance d: at speed 100 with
            // 50 left it is 100, so 0.1 seconds later the speed is 90. Going up, d is negative and
            // so is the result, which slows a negative speed as well.
            const double braking = highlight_speed * highlight_speed / (2 * d);
            if (down) {
                highlight_speed = std::max(HIGHLIGHT_MIN_SPEED, highlight_speed - braking * seconds);
                // Stops at the row instead of overshooting, while the minimum speed above keeps
                // the highlight from stalling short of it.
                y1 = std::min(ty, here.y + highlight_speed * seconds);
            } else {
                highlight_speed = std::min(-HIGHLIGHT_MIN_SPEED, highlight_speed - braking * seconds);
                y1 = std::max(ty, here.y + highlight_speed * seconds);
            }
        } else {
            y1 = ty;
            highlight_speed = 0.0;
        }
    }
    // Scrolls so that the highlight's centre stays near the middle of the band.
    double shift = (y1 + here.height * 0.5) - (y + (height - scroll_border_max - scroll_border_min) * 0.5);
    // The content scrolls only with the movement: until the highlight has passed the middle in its
    // own direction, the list stays still.
    if (highlight_speed == 0.0 || (highlight_speed > 0 && shift < 0) || (highlight_speed < 0 && shift > 0))
        shift = 0.0;
    if (shift != 0.0 && !rows.empty()) {
        // Nor does it scroll once the last or first item is fully inside the borders; the
        // highlight then travels to the end by itself.
        const auto [top, bottom] = visible_span();
        if (highlight_speed > 0 && rows.back()->index >= count - 1 && bottom <= y + height - scroll_border_max)
            shift = 0.0;
        else if (highlight_speed < 0 && rows.front()->index <= 0 && top >= y + scroll_border_min)
            shift = 0.0;
    }
    if (shift != 0.0) {
        offset -= shift;
        clamp_to_content();
        refill();
        // The highlight moves along with the content before its place is turned back into a
        // position.
        y1 -= shift;
    }
    const double p = position_at(y1);
    highlight_position = p;
    // Outside the items (or no number at all): back on the nearest visible selectable row.
    if (!(p >= 0.0 && p < count)) {
        const auto [first, last] = visible_range();
        highlight_position = p >= count ? last : first;
        highlight_speed = 0.0;
    }
    make_dirty();
}

bool VListElement::key_down(KeyCode key) {
    const auto [first, last] = visible_range();
    switch (key) {
    case KeyCode::Up:
        // The first key shows the highlight on the visible row nearest the edge it comes from, the
        // last for Up and the first for Down. Further key events each add a step of speed, so a
        // held key accelerates.
        if (highlight_position < 0) {
            highlight_position = last;
            highlight_speed = -HIGHLIGHT_KEY_STEP;
        } else if (highlight_position > 0) {
            highlight_speed -= HIGHLIGHT_KEY_STEP;
        }
        make_dirty();
        return true;
    case KeyCode::Down:
        if (highlight_position < 0) {
            highlight_position = first;
            highlight_speed = HIGHLIGHT_KEY_STEP;
        } else if (highlight_position < count - 1) {
            highlight_speed += HIGHLIGHT_KEY_STEP;
        }
        make_dirty();
        return true;
    case KeyCode::Enter:
        if (highlight_position < 0 || highlight_position >= count)
            return false;
        // Within half a row of the end the rounding would name the item past the last.
        if (provider != nullptr)
            provider->on_select(this, std::min(whole(highlight_position + 0.5), count - 1));
        return true;
    default: return false;
    }
}

bool VListElement::key_event(const KeyEvent& event) {
    if (event.down && pressed_row == nullptr && key_down(event.key))
        return true;
    // Releasing a key cuts the speed to at most one step, which puts the glide into its braking
    // range and lets it come to rest on a row.
    if (!event.down)
        highlight_speed = std::clamp(highlight_speed, -HIGHLIGHT_KEY_STEP, HIGHLIGHT_KEY_STEP);
    return Element::key_event(event);
}
