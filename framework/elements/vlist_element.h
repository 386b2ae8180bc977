#pragma once
// The element of skin type "vlist": a scrolling list that holds only the rows in view. Rows come
// from a ListItemProvider on demand and are deleted when they scroll out; the stylus drags and
// flings them, rows grow and shrink smoothly, and Up, Down and Enter drive a gliding highlight.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/elements/velocity_tracker.h"
#include "framework/graphics/picture.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/skin/element.h"
#include "framework/skin/form_element.h"
#include "framework/skin/listeners.h"

// The row under a point, with the point in the row's coordinates.
struct RowHit {
    ListItemElement* row = nullptr;
    Point point;
};

// Where the highlight stands for an item position, in form coordinates.
struct HighlightBox {
    double y = 0.0;
    double height = 0.0;
};

class VListElement : public Element {
public:
    // Motion constants: pixels per second, and per second squared for the braking terms.
    static constexpr double ROW_HEIGHT_SPEED = 200.0;
    static constexpr double FRICTION_RATE = 2.0;
    static constexpr double FRICTION_CONSTANT = 9.0;
    static constexpr double STYLUS_DOWN_FACTOR = 5.0;
    static constexpr double EDGE_SPRING = 50.0;
    static constexpr double SPRING_BACK_SPEED = 400.0;
    static constexpr double HIGHLIGHT_KEY_STEP = 200.0;
    static constexpr double HIGHLIGHT_MIN_SPEED = 50.0;
    static constexpr double HIGHLIGHT_SNAP = 1.0;
    static constexpr double MAX_FLING = 2000.0;

    VListElement();
    ~VListElement() override;

    void load(const Properties& properties, SkinNode node) override;
    void life_cycle(double seconds) override;
    void paint(RenderSurface& surface, Point offset) override;
    void measure_vertical(Measure& pair) override;
    void layout_horizontal() override;
    void layout_vertical() override;
    void on_visible_changed(bool effective_visible) override;
    // Always consumed; rows get the press and the release, never the moves.
    bool mouse_button(const PointerEvent& event) override;
    bool mouse_move(const PointerEvent& event) override;
    bool key_event(const KeyEvent& event) override;

    void set_provider(ListItemProvider* new_provider);
    // Drops every row; a negative count counts as 0. The rows come back at the next refill.
    void set_count(std::int32_t n);
    // Builds the list from item index downward at the next refill; ignored while a row is pressed.
    void scroll_to(std::int32_t index);
    void refresh_item(std::int32_t index);
    void refresh_all();

    void fill_row(ListItemElement* row, std::int32_t index, bool is_new);
    void layout_row(ListItemElement* row);
    void update_row_state(ListItemElement* row);
    // Materialises the rows that the fill height needs and deletes those that left it.
    void refill();
    // The provider has no item for index.
    void drop_index(std::int32_t index);
    RowHit row_at(Point point) const;
    void cancel_press();
    void clamp_to_content();
    void clear_rows();

    HighlightBox highlight_geometry(double position) const;
    // The item position whose highlight stands at y; -1 when no row holds a highlight.
    double position_at(double y) const;
    std::pair<std::int32_t, std::int32_t> visible_range() const;
    std::pair<double, double> visible_span() const;
    std::int32_t next_selectable(double position, bool forward) const;

    std::int32_t scroll_border_min = 0;
    std::int32_t scroll_border_max = 0;
    bool grow = false;
    ListItemProvider* provider = nullptr;  // not owned
    std::vector<std::unique_ptr<ListItemElement>> rows;  // top to bottom
    std::int32_t before_index = -1;
    std::int32_t end_index = 0;
    bool refill_pending = true;
    Picture highlight;
    std::unique_ptr<BlendOp565> highlight_op;
    double highlight_position = -1.0;
    double highlight_speed = 0.0;
    std::int32_t count = 0;
    std::int32_t rows_height = 0;
    std::int32_t rows_target_height = 0;
    std::int32_t last_height = 0;
    double offset = 0.0;
    double velocity = 0.0;
    VelocityTracker tracker;
    ListItemElement* pressed_row = nullptr;  // not owned; one of rows
    PointerEvent row_event;

private:
    // While the list hands an event to a row (or to the provider), the owner may change the
    // list from inside the row's own handling: rows that leave then are kept until the
    // outermost hand-over returns, and refills of shown rows wait for it.
    class Dispatch;
    void delete_row(std::unique_ptr<ListItemElement> row);
    // Runs the refills that waited for the outermost hand-over.
    void apply_deferred();
    void handle_button(const PointerEvent& event);
    // The fill height: the client area with grow, else the list's height.
    std::int32_t fill_height() const;
    // Puts a new row for item index first or last, filled and counted; null when the provider
    // has none.
    ListItemElement* materialise(std::int32_t index, bool first);
    void drop_first_row();
    void drop_last_row();
    bool pulled_beyond_end() const;
    void glide_highlight(double seconds);
    bool key_down(KeyCode key);

    int dispatch_depth_ = 0;
    std::vector<std::unique_ptr<ListItemElement>> retired_rows_;  // destroyed when the dispatch ends
    std::vector<std::int32_t> deferred_refresh_;  // item indices refilled when the dispatch ends
};
