#include "launcher/icon_page.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/archive.h"
#include "foundation/log.h"
#include "framework/elements/multinode_element.h"
#include "framework/skin/form_element.h"

namespace {

int floor_int(double value) { return static_cast<int>(std::floor(value)); }

}  // namespace

// Shortens the line to the goal by step, so both axes arrive together: from (30, 40) to (0, 0)
// with step 10, the distance drops from 50 to 40 and the position becomes (24, 32). A step longer
// than the distance lands exactly on the goal. That landing still returns true, so it gets
// painted; the next call returns false, which also avoids dividing by zero.
bool move_straight(IconPosition& position, double goal_x, double goal_y, double step) {
    const double dx = position.x - goal_x;
    const double dy = position.y - goal_y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance == 0.0)
        return false;
    const double left = std::max(distance - step, 0.0);
    position.x = goal_x + dx / distance * left;
    position.y = goal_y + dy / distance * left;
    return true;
}

IconPage::IconPage() = default;

IconPage::~IconPage() = default;

void IconPage::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    for (int i = 0; i < DOT_COUNT; ++i) {
        std::u16string name = u"dot";
        // Makes the names "dot0", "dot1" and so on from a single digit, which works for up to ten
        // dots.
        name.push_back(static_cast<char16_t>(u'0' + i));
        MultiNodeElement* dot = nullptr;
        bind_required(dot, *this, name, nullptr);
        dot->bind_listener(nullptr);
        dots_[static_cast<std::size_t>(i)] = dot;
    }
}

void IconPage::dirty_at(const char* place) {
    log() << "make_dirty " << place << "\n";
    make_dirty();
}

// The icons are not moved here: move_icons works out their cells anew each frame, so they glide
// into the new grid.
void IconPage::set_grid(int columns, int rows, int capacity) {
    columns_ = columns;
    rows_ = rows;
    capacity_ = capacity;
    make_dirty();
}

Point IconPage::cell_size() const {
    // A page narrower than its columns would give cells of no size; the cell lookups divide by it.
    return {std::max(width / std::max(columns_, 1), 1), std::max(height / std::max(rows_, 1), 1)};
}

// With 4 columns and cells of 60 x 72, index 6 is column 2 of row 1, at (120, 72).
Point IconPage::cell_origin(int index) const {
    const Point cell = cell_size();
    const int columns = std::max(columns_, 1);
    return {cell.x * (index % columns), cell.y * (index / columns)};
}

// Placeholders count too. A page that does not exist has 0 entries, so callers can use the count
// as their bounds check.
int IconPage::icon_count(int page) const {
    return page >= 0 && page < page_count() ? static_cast<int>(pages_[static_cast<std::size_t>(page)].size()) : 0;
}

// Null means either no such entry or a placeholder.
AppletIcon* IconPage::icon_at(int page, int index) const {
    if (index < 0 || index >= icon_count(page))
        return nullptr;
    return pages_[static_cast<std::size_t>(page)][static_cast<std::size_t>(index)].get();
}

// Rounds down, so at position 1.9 page 1 is still the current one.
int IconPage::current_page() const { return std::clamp(floor_int(position_), 0, std::max(page_count() - 1, 0)); }

// Goes by target_, so during a scroll the point belongs to the page being scrolled to. Points
// beyond the grid fall into the nearest column or row, and the index may name a cell past the last
// icon. With 4 columns and cells of 60 x 72, (130, 80) is column 2, row 1, index 6.
PageCell IconPage::cell_from_point(Point p) const {
    const Point cell = cell_size();
    const int page = std::clamp(floor_int(target_), 0, std::max(page_count() - 1, 0));
    const int column = std::clamp(p.x / cell.x, 0, std::max(columns_ - 1, 0));
    const int row = p.y / cell.y;
    if (row < 0)
        return {page, column};
    return {page, columns_ * std::min(row, rows_ - 1) + column};
}

int IconPage::insert_limit(int page, int index) const { return std::clamp(index, 0, icon_count(page)); }

// Searches from the front, so an icon pushed off a full page may fill a gap on an earlier one; a
// new page is added when all are full.
void IconPage::move_to_first_page_with_room(std::unique_ptr<AppletIcon> entry) {
    for (Page& page : pages_) {
        if (static_cast<int>(page.size()) < capacity_) {
            page.push_back(std::move(entry));
            return;
        }
    }
    pages_.emplace_back().push_back(std::move(entry));
}

// Takes a null icon as a placeholder. Missing pages up to this one are created, and an index past
// the end appends. If the page then holds more than capacity_, its last entry moves elsewhere;
// that can be the new entry itself when it was appended to a full page.
void IconPage::insert_icon(int page, int index, std::unique_ptr<AppletIcon> icon) {
    if (page < 0)
        return;
    if (icon)
        icon->set_visible(true);
    while (page_count() < page + 1)
        pages_.emplace_back();
    if (page == max_pages_ - 1 && index == capacity_) {
        // The slot just past the last cell of the last page: an icon goes where there is room, as
        // an overflowing one does; only a placeholder is given up.
        if (icon)
            move_to_first_page_with_room(std::move(icon));
        return;
    }
    Page& entries = page_at(page);
    entries.insert(entries.begin() + insert_limit(page, index), std::move(icon));
    if (static_cast<int>(entries.size()) <= capacity_)
        return;
    std::unique_ptr<AppletIcon> last = std::move(entries.back());
    entries.pop_back();
    move_to_first_page_with_room(std::move(last));
}

// Hands the icon to the caller, so ignoring the result destroys it. The entries behind it move up
// one index and slide to their new cells.
std::unique_ptr<AppletIcon> IconPage::remove_icon(int page, int index) {
    if (index < 0 || index >= icon_count(page))
        return nullptr;
    Page& entries = page_at(page);
    std::unique_ptr<AppletIcon> icon = std::move(entries[static_cast<std::size_t>(index)]);
    entries.erase(entries.begin() + index);
    if (icon)
        icon->set_visible(false);
    // The caller may destroy the icon, and pressed_icon_ would then dangle.
    if (icon.get() == pressed_icon_)
        pressed_icon_ = nullptr;
    return icon;
}

void IconPage::scroll_to_first(int page) {
    if (page >= 0 && page < page_count())
        target_ = 0.0;
}

void IconPage::set_delete_markers(bool show) {
    for (Page& page : pages_)
        for (auto& icon : page)
            if (icon)
                icon->set_delete_marker(show);
}

// Entries behind a placeholder move down one index, so a cell or count must be looked up after
// this call, not before.
void IconPage::drop_placeholders() {
    for (Page& page : pages_)
        std::erase_if(page, [](const std::unique_ptr<AppletIcon>& icon) { return icon == nullptr; });
}

// The count comes first and leaves out placeholders just as the loop does; the two must agree.
// Each icon is saved with its page number, while its place on the page follows from the order.
// After a failure, the writer may already hold part of the data.
bool IconPage::save(ByteWriter& writer) const {
    int count = 0;
    for (const Page& page : pages_)
        count +=
            static_cast<int>(std::count_if(page.begin(), page.end(), [](const auto& icon) { return icon != nullptr; }));
    if (!write_int(writer, count, 4))
        return false;
    for (std::size_t p = 0; p < pages_.size(); ++p)
        for (const auto& icon : pages_[p])
            if (icon && !icon->save(writer, static_cast<std::uint32_t>(p)))
                return false;
    return true;
}

void IconPage::life_cycle(double seconds) {
    Element::life_cycle(seconds);
    tracker_.tick(seconds);
    if (position_ != target_) {
        approach_value(position_, target_, SCROLL_SPEED * seconds);
        dirty_at("life_cycle 1");
    }
    if (!drag_mode_ && tracker_.hold_time > DRAG_MODE_HOLD && tracker_.active)
        enter_drag_mode();
    else if (drag_mode_ && tracker_.hold_time > PICK_UP_HOLD && tracker_.active)
        pick_up();
    ++frame_counter_;
    bool moved = move_icons(seconds);
    moved = move_dragged_icon(seconds) || moved;
    if (moved || drag_mode_)
        dirty_at("life_cycle 4");
    else if (drawn_icon_changed())
        dirty_at("life_cycle 5");
    update_dots();
}

bool IconPage::drawn_icon_changed() const {
    for (const Page& page : pages_)
        for (const auto& icon : page)
            if (icon && icon->drawn && icon->is_dirty())
                return true;
    return false;
}

// The pressed icon is sent a cancelled event and let go, so the coming release does not reach it.
// While there are fewer than max_pages_ pages, an empty one is added as a place to move icons to.
void IconPage::enter_drag_mode() {
    if (pressed_icon_ != nullptr) {
        pressed_icon_->mouse_button(PointerEvent{0, 0, 0, false, true});
        pressed_icon_ = nullptr;
    }
    drag_mode_ = true;
    set_delete_markers(true);
    if (page_count() < max_pages_)
        pages_.emplace_back();
    dirty_at("life_cycle 2");
}

// Runs in each frame of a long hold; the test of dragged_icon_ makes it act once. Holding an empty
// cell or a placeholder picks up nothing.
void IconPage::pick_up() {
    const PageCell cell = cell_from_point(relative(tracker_.last_position()));
    if (dragged_icon_ || cell.index >= icon_count(cell.page))
        return;
    auto& entry = page_at(cell.page)[static_cast<std::size_t>(cell.index)];
    if (!entry)
        return;
    dragged_icon_ = std::move(entry);  // the entry stays as the placeholder
    edge_armed_ = true;
    dirty_at("life_cycle 3");
}

// The goal comes from the entry's index, so inserting or removing an entry makes those behind it
// slide over. A placeholder takes up an index and thus shows as a gap.
bool IconPage::move_icons(double seconds) {
    const Point cell = cell_size();
    bool moved = false;
    for (Page& page : pages_) {
        for (std::size_t i = 0; i < page.size(); ++i) {
            AppletIcon* icon = page[i].get();
            if (icon == nullptr)
                continue;
            icon->set_horizontal(0, cell.x);
            icon->set_vertical(0, cell.y);
            const Point goal = cell_origin(static_cast<int>(i));
            moved = move_straight(icon->position, goal.x, goal.y, ICON_SPEED * seconds) || moved;
        }
    }
    return moved;
}

bool IconPage::move_dragged_icon(double seconds) {
    if (!dragged_icon_)
        return false;
    const Point stylus = relative(tracker_.last_position());
    // Puts the stylus at the middle of the icon's width and three quarters down its height,
    // leaving most of the icon visible above it: an icon of 60 x 72 is aimed 30 left of and 54
    // above the stylus.
    const double goal_x = stylus.x - static_cast<int>(0.5 * dragged_icon_->width);
    const double goal_y = stylus.y - static_cast<int>(0.75 * dragged_icon_->height);
    move_straight(dragged_icon_->position, goal_x, goal_y, ICON_SPEED * seconds);
    return true;
}

void IconPage::update_dots() {
    const int current = current_page();
    for (int i = 0; i < DOT_COUNT; ++i) {
        MultiNodeElement* dot = dots_[static_cast<std::size_t>(i)];
        if (dot == nullptr)
            continue;
        dot->set_visible(i < page_count());
        dot->set_current(i == current ? 1 : 0, false);
    }
}

void IconPage::paint(RenderSurface& surface, Point offset) {
    Element::paint(surface, offset);
    for (std::size_t k = 0; k < pages_.size(); ++k) {
        const int shift = static_cast<int>((static_cast<double>(k) - position_) * width);
        for (std::size_t j = 0; j < pages_[k].size(); ++j) {
            AppletIcon* icon = pages_[k][j].get();
            if (icon == nullptr)
                continue;
            int ix = static_cast<int>(icon->position.x);
            int iy = static_cast<int>(icon->position.y);
            if (drag_mode_) {
                const double a = positive_modulo(frame_counter_ + 27 * static_cast<int>(j), 8) * std::numbers::pi / 4;
                ix = static_cast<int>(1.3 * std::cos(a) + ix);
                iy = static_cast<int>(1.3 * std::sin(a) + iy);
            }
            const Point at{offset.x + ix + shift, offset.y + iy};
            ClipScope clip(surface, at, {icon->width, icon->height});
            icon->drawn = surface.clip_min.x < surface.clip_max.x && surface.clip_min.y < surface.clip_max.y;
            if (icon->drawn)
                icon->paint_element(surface, at);
        }
    }
    if (dragged_icon_) {
        const Point at{offset.x + static_cast<int>(dragged_icon_->position.x),
                       offset.y + static_cast<int>(dragged_icon_->position.y)};
        dragged_icon_->paint_element(surface, at);
    }
}

// Converts to the icon's own coordinates: with the page at (0, 20) and the icon at (180, 72), an
// event at (200, 100) becomes (20, 8).
PointerEvent IconPage::icon_event(const PointerEvent& event, const AppletIcon& icon) const {
    PointerEvent moved = event;
    moved.x = static_cast<std::int32_t>(event.x - x - icon.position.x);
    moved.y = static_cast<std::int32_t>(event.y - y - icon.position.y);
    return moved;
}

bool IconPage::tap_delete(const PointerEvent& event) {
    // A carried icon is dropped by the release, never deleted through its placeholder.
    if (dragged_icon_)
        return false;
    const Point p = relative({event.x, event.y});
    const PageCell cell = cell_from_point(p);
    AppletIcon* icon = icon_at(cell.page, cell.index);
    if (icon == nullptr || !icon->has_delete_marker())
        return false;
    const Point size = cell_size();
    // The offset within the cell: with cells 60 wide, 170 gives 170 - 120 = 50. Only a strip at
    // the cell's right edge, between the zone's top and bottom, counts as the delete mark.
    const int x_in = p.x - size.x * (p.x / size.x);
    const int y_in = p.y - size.y * (p.y / size.y);
    if (x_in < size.x - DELETE_ZONE_WIDTH || x_in > size.x - 1 || y_in < DELETE_ZONE_TOP || y_in > DELETE_ZONE_BOTTOM)
        return false;
    remove_icon(cell.page, cell.index);
    return true;
}

bool IconPage::mouse_button(const PointerEvent& event) {
    tracker_.reset(event);
    if (event.down && !event.cancelled && drag_mode_ && !tap_pending_) {
        tap_pending_ = true;
        tap_time_ = event.time;
    }
    const bool release = !event.down || event.cancelled;
    if (release && !event.cancelled && drag_mode_ && tap_pending_) {
        const std::int64_t elapsed = std::int64_t{event.time} - tap_time_;
        if (std::abs(elapsed) < TAP_DELETE_MS && tap_delete(event)) {
            report_arrangement();
            return true;
        }
    }
    if (event.down && !event.cancelled && !drag_mode_) {
        tap_pending_ = false;
        if (pressed_icon_ == nullptr) {
            const PageCell cell = cell_from_point(relative({event.x, event.y}));
            pressed_icon_ = icon_at(cell.page, cell.index);
        }
        if (pressed_icon_ != nullptr) {
            pressed_icon_->mouse_button(icon_event(event, *pressed_icon_));
            dirty_at("mouse_button 1");
        }
    }
    if (release) {
        tap_pending_ = false;
        if (pressed_icon_ != nullptr) {
            AppletIcon* icon = pressed_icon_;
            pressed_icon_ = nullptr;
            icon->mouse_button(icon_event(event, *icon));
            dirty_at("mouse_button 2");
        }
        if (!force_drop())
            snap();
    }
    return true;
}

void IconPage::snap() {
    const double v = width == 0 ? 0.0 : std::floor(std::abs(tracker_.velocity_x / width));
    if (static_cast<int>(v) == 0)
        target_ = std::floor(position_ + 0.5);
    else if (tracker_.velocity_x > 0)
        target_ = std::ceil(position_);
    else
        target_ = std::floor(position_);
    clamp_target();
}

void IconPage::clamp_target() { target_ = std::clamp(target_, 0.0, std::max(page_count() - 1, 0) * 1.0); }

// Turns one page per visit to an edge: a flip disarms it until the stylus has been back between
// the two zones, so resting at the edge does not race through the pages.
void IconPage::edge_flip(int event_x) {
    if (event_x > width - EDGE_ZONE) {
        if (edge_armed_ && target_ < page_count() - 1) {
            target_ += 1.0;
            edge_armed_ = false;
        }
    } else if (event_x < EDGE_ZONE) {
        if (edge_armed_ && target_ > 0) {
            target_ -= 1.0;
            edge_armed_ = false;
        }
    } else {
        edge_armed_ = true;
    }
}

bool IconPage::mouse_move(const PointerEvent& event) {
    tracker_.add_move(event);
    const Point delta = tracker_.last_delta();
    if (dragged_icon_) {
        dragged_icon_->position.x += delta.x;
        dragged_icon_->position.y += delta.y;
        // The order matters. The flip comes first because cell_from_point goes by target_, and the
        // old placeholder goes before the cell and count are read, so that it does not count as an
        // icon. The new one then opens a gap under the stylus, at the latest right behind the last
        // icon.
        edge_flip(event.x);
        drop_placeholders();
        const PageCell cell = cell_from_point(relative(tracker_.last_position()));
        const int n = std::min(icon_count(cell.page), capacity_);
        insert_icon(cell.page, std::clamp(cell.index, 0, n), nullptr);
    } else {
        if (tracker_.active && width != 0) {
            const bool outside = position_ < 0 || position_ > page_count() - 1;
            // Moving 48 pixels left on a page 480 wide adds 0.1 to the position; beyond the first
            // or last page OVERSCROLL_FACTOR scales the move. The target follows along, so
            // life_cycle does not pull against the stylus.
            position_ -= delta.x * (outside ? OVERSCROLL_FACTOR : 1.0) / width;
            target_ = position_;
        }
        if (pressed_icon_ != nullptr) {
            pressed_icon_->mouse_move(icon_event(event, *pressed_icon_));
            // Compares the squared length of the latest move, so PRESS_MOVE_LIMIT is in squared
            // pixels and several short moves do not add up. A longer one means scrolling, and the
            // press is cancelled.
            if (delta.x * delta.x + delta.y * delta.y > PRESS_MOVE_LIMIT) {
                AppletIcon* icon = pressed_icon_;
                pressed_icon_ = nullptr;
                icon->mouse_button(PointerEvent{0, 0, 0, false, true});
            }
            dirty_at("mouse_move 1");
        }
    }
    dirty_at("mouse_move 2");
    return true;
}

// Returns whether an icon was being carried. Moving dragged_icon_ into the page leaves it null,
// which ends the carry.
bool IconPage::force_drop() {
    if (!dragged_icon_)
        return false;
    drop_placeholders();
    const PageCell cell = cell_from_point(relative(tracker_.last_position()));
    const int n = std::min(icon_count(cell.page), capacity_);
    insert_icon(cell.page, std::clamp(cell.index, 0, n), std::move(dragged_icon_));
    if (cell.page == page_count() - 1)
        pages_.emplace_back();
    dirty_at("force_drop");
    return true;
}

void IconPage::remove_empty_pages() {
    for (std::size_t i = 0; i < pages_.size();) {
        // One page always stays, so that the page clamps keep a page to name.
        if (!pages_[i].empty() || pages_.size() == 1) {
            ++i;
            continue;
        }
        // The index stays put, since the next page slides into this slot. When the removed page
        // lay before the current position, position and target both drop by one: at position 2,
        // removing page 0 gives 1 and the same icons stay in view.
        pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(i));
        if (position_ > static_cast<double>(i)) {
            position_ -= 1.0;
            target_ -= 1.0;
        }
    }
}

void IconPage::stop_drag_mode() {
    const bool ending = drag_mode_;
    force_drop();
    remove_empty_pages();
    drag_mode_ = false;
    set_delete_markers(false);
    target_ = std::floor(target_);
    clamp_target();
    dirty_at("stop_drag_mode");
    tap_pending_ = false;
    if (ending)
        report_arrangement();
}

void IconPage::report_arrangement() {
    if (arranged_)
        arranged_();
}
