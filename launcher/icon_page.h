#pragma once
// The element of skin type "icon_page": the home-page icons on up to ten horizontally scrolling
// pages, laid out on a grid, flying into their cells, with page dots. The stylus taps icons,
// swipes between pages and, after a long press, rearranges and deletes icons (drag mode).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/byte_stream.h"
#include "framework/elements/velocity_tracker.h"
#include "framework/skin/element.h"
#include "launcher/applet_icon.h"

class MultiNodeElement;

// A cell of the grid: page and entry index.
struct PageCell {
    int page = 0;
    int index = 0;
    friend bool operator==(const PageCell&, const PageCell&) = default;
};

class IconPage : public Element {
public:
    // One page: its entries in cell order; a null entry is the placeholder of a carried icon.
    using Page = std::vector<std::unique_ptr<AppletIcon>>;

    static constexpr int DOT_COUNT = 10;
    static constexpr double DRAG_MODE_HOLD = 0.5;  // seconds
    static constexpr double PICK_UP_HOLD = 0.15;   // seconds
    static constexpr int PRESS_MOVE_LIMIT = 10;    // squared pixels a frame
    static constexpr int EDGE_ZONE = 20;           // pixels
    static constexpr std::uint32_t TAP_DELETE_MS = 150;
    static constexpr int DELETE_ZONE_WIDTH = 24;  // the cell's rightmost columns
    static constexpr int DELETE_ZONE_TOP = -4;    // rows of the cell
    static constexpr int DELETE_ZONE_BOTTOM = 24;
    static constexpr double ICON_SPEED = 800.0;  // pixels per second
    static constexpr double SCROLL_SPEED = 4.0;  // pages per second
    static constexpr double OVERSCROLL_FACTOR = 0.5;

    IconPage();
    ~IconPage() override;

    void load(const Properties& properties, SkinNode node) override;
    void life_cycle(double seconds) override;
    void paint(RenderSurface& surface, Point offset) override;
    bool mouse_move(const PointerEvent& event) override;
    bool mouse_button(const PointerEvent& event) override;

    void set_grid(int columns, int rows, int capacity);
    // Places an entry (null for a placeholder) at the index of the page, creating pages up to it;
    // a page over capacity passes its last entry on to the first page with room.
    void insert_icon(int page, int index, std::unique_ptr<AppletIcon> icon);
    // Takes an entry out; later entries move up one cell. Null for a placeholder or a bad index.
    std::unique_ptr<AppletIcon> remove_icon(int page, int index);
    // Entries (placeholders included) of the page; 0 for a page that does not exist.
    int icon_count(int page) const;
    int page_count() const { return static_cast<int>(pages_.size()); }
    int current_page() const;
    // The cell under a point relative to the element, on the page being scrolled to.
    PageCell cell_from_point(Point p) const;
    Point cell_origin(int index) const;
    void scroll_to_first(int page);
    bool is_drag_mode() const { return drag_mode_; }
    void set_delete_markers(bool show);
    void drop_placeholders();
    // The layout file's body: the icon count, then every icon's record, page by page.
    bool save(ByteWriter& writer) const;
    // Drops the carried icon at the stylus; false when none is carried.
    bool force_drop();
    void stop_drag_mode();
    // Told when drag mode ends and after each deletion in drag mode, when no icon is carried, so
    // that the owner can keep the new arrangement at once rather than at its next write.
    void set_arrangement_handler(std::function<void()> handler) { arranged_ = std::move(handler); }

    // The entry, or null for a placeholder or a cell that does not exist.
    AppletIcon* icon_at(int page, int index) const;
    AppletIcon* dragged_icon() const { return dragged_icon_.get(); }
    AppletIcon* pressed_icon() const { return pressed_icon_; }
    double position() const { return position_; }
    double target() const { return target_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int capacity() const { return capacity_; }
    int max_pages() const { return max_pages_; }
    MultiNodeElement* dot(int i) const { return dots_[static_cast<std::size_t>(i)]; }
    Point cell_size() const;

private:
    Page& page_at(int page) { return pages_[static_cast<std::size_t>(page)]; }
    // The index clamped to the page's entries, for inserting.
    int insert_limit(int page, int index) const;
    void move_to_first_page_with_room(std::unique_ptr<AppletIcon> entry);
    // An event in the icon's own coordinates.
    PointerEvent icon_event(const PointerEvent& event, const AppletIcon& icon) const;
    Point relative(Point p) const { return {p.x - x, p.y - y}; }
    void dirty_at(const char* place);
    bool tap_delete(const PointerEvent& event);
    void snap();
    void enter_drag_mode();
    void pick_up();
    void edge_flip(int event_x);
    bool move_icons(double seconds);
    bool move_dragged_icon(double seconds);
    // Whether an icon drawn at the last paint changed since, as a live icon's refresh does.
    bool drawn_icon_changed() const;
    void update_dots();
    void remove_empty_pages();
    void clamp_target();
    void report_arrangement();

    std::vector<Page> pages_;
    AppletIcon* pressed_icon_ = nullptr;  // an icon of a page, not owned
    std::unique_ptr<AppletIcon> dragged_icon_;
    std::array<MultiNodeElement*, DOT_COUNT> dots_{};
    bool drag_mode_ = false;
    bool edge_armed_ = true;
    int frame_counter_ = 0;
    int columns_ = 4;
    int rows_ = 4;
    int capacity_ = 15;
    int max_pages_ = 10;
    double position_ = 0.0;
    double target_ = 0.0;
    VelocityTracker tracker_;
    bool tap_pending_ = false;
    std::uint32_t tap_time_ = 0;
    std::function<void()> arranged_;
};

// Moves a position straight toward a goal by at most step; false when it was already there.
bool move_straight(IconPosition& position, double goal_x, double goal_y, double step);
