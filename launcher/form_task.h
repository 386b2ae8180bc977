#pragma once
// The screen of the running programs, bound to the skin form "FormTask": the programs page by
// page, each slot with the program's icon, title and stop button. A tap switches to the program;
// the stop button asks it to close and, pressed again, ends its process.
#include <cstdint>
#include <vector>

#include "framework/graphics/geometry.h"
#include "launcher/secondary_form.h"
#include "platform/types.h"
#include "services/task_list.h"

class Element;
class VListElement;

// Task slots on a page of a screen `width` pixels wide at the skin's scale shift, 1 to 6.
std::int32_t task_slots_per_page(std::int32_t width, std::int32_t scale_shift);
// Pages for `tasks` tasks at `slots` a page, and the slots used on page `page`.
std::int32_t task_page_count(std::int32_t tasks, std::int32_t slots);
std::int32_t task_slots_used(std::int32_t page, std::int32_t tasks, std::int32_t slots);

class FormTask : public SecondaryForm, public ListItemProvider {
public:
    explicit FormTask(Properties& properties);

    // Lays the form out for the screen's orientation; an open form recomputes its pages.
    void apply_orientation();
    // Lists the programs afresh and shows the form, zooming out of `point`.
    void open(Point point);
    void refresh_pages();

    void life_cycle(double seconds) override;
    void on_event(const ServiceEvent& event) override;
    void on_select(VListElement*, std::int32_t) override {}
    std::unique_ptr<ListItemElement> create_item(VListElement* list, std::int32_t index) override;

    // Closes the form after a program was brought to the front.
    void close_after_switch();
    TaskList& task_list() { return task_list_; }
    std::vector<HWND>& closing_windows() { return closing_windows_; }
    std::int32_t slots_per_page() const { return slots_per_page_; }

protected:
    void on_back() override;

private:
    void bind_nodes() override;

    Element* border_ = nullptr;  // not owned
    bool is_open_ = false;
    // A page's own button handler asks for the refresh that destroys the page: it waits for the
    // next frame.
    bool refresh_pending_ = false;
    std::vector<HWND> closing_windows_;
    std::int32_t slots_per_page_ = 1;
    TaskList task_list_;
};
