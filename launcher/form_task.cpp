#include "launcher/form_task.h"

#include <algorithm>

#include "framework/app/application.h"
#include "framework/elements/vlist_element.h"
#include "framework/graphics/transition.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"
#include "launcher/task_list_element.h"
#include "platform/window/window.h"
#include "services/service_event.h"

namespace {
constexpr std::int32_t MAX_SLOTS = 6;
}

// Takes 40 pixels off the width, scales the rest down to design units, takes off 8 more and counts
// slots of 58. A width of 480 at shift 1 gives 440 / 2 - 8 = 212, so 3 slots. The clamp keeps at
// least one slot on a very narrow screen, which task_page_count needs to give any pages.
std::int32_t task_slots_per_page(std::int32_t width, std::int32_t scale_shift) {
    const std::int32_t slots = ((width - 40) / (1 << scale_shift) - 8) / 58;
    return std::clamp(slots, 1, MAX_SLOTS);
}

// Rounds up: 7 tasks at 3 slots give 9 / 3 = 3 pages.
std::int32_t task_page_count(std::int32_t tasks, std::int32_t slots) {
    return tasks <= 0 || slots <= 0 ? 0 : (tasks + slots - 1) / slots;
}

// With 7 tasks at 3 slots, pages 0 and 1 use 3 and page 2 uses 1. Zero slots give no pages, so the
// range test returns before the modulo could divide by zero.
std::int32_t task_slots_used(std::int32_t page, std::int32_t tasks, std::int32_t slots) {
    const std::int32_t pages = task_page_count(tasks, slots);
    if (page < 0 || page >= pages)
        return 0;
    if (page < pages - 1 || tasks % slots == 0)
        return slots;
    return tasks % slots;
}

FormTask::FormTask(Properties& properties) : SecondaryForm(properties, u"FormTask") { load(); }

void FormTask::bind_nodes() {
    border_ = nullptr;
    bind_list(u"listTasks", this);
    bind_required(border_, *this, u"border", nullptr);
}

void FormTask::apply_orientation() {
    if (Application* app = Application::instance())
        app->set_fullscreen(query_screen_params().orientation);
    if (is_open_)
        refresh_pages();
}

// Clears what an earlier showing left behind, then fills the pages before the form opens. The
// transition is set first so that this opening uses it.
void FormTask::open(Point point) {
    is_open_ = true;
    refresh_pending_ = false;
    closing_windows_.clear();
    refresh_pages();
    set_visibility_animation(std::make_unique<ZoomTransition>(point));
    SecondaryForm::open();
}

void FormTask::refresh_pages() {
    task_list_.refresh();
    task_list_.sort_by_title();
    Application* app = Application::instance();
    const ScreenParams screen = app != nullptr ? app->client_rect() : query_screen_params();
    slots_per_page_ = task_slots_per_page(screen.client_width, properties->scale_shift());
    list()->set_count(task_page_count(static_cast<std::int32_t>(task_list_.records().size()), slots_per_page_));
}

void FormTask::life_cycle(double seconds) {
    SecondaryForm::life_cycle(seconds);
    // Takes at most one vanished window off the list per frame; the others follow in later frames,
    // each asking for its own refresh.
    const auto gone =
        std::find_if(closing_windows_.begin(), closing_windows_.end(), [](HWND window) { return !IsWindow(window); });
    if (gone != closing_windows_.end()) {
        closing_windows_.erase(gone);
        refresh_pending_ = true;
    }
    if (refresh_pending_ && is_open_) {
        refresh_pending_ = false;
        refresh_pages();
    }
}

void FormTask::on_event(const ServiceEvent& event) {
    // A turned screen changes the slots a page holds.
    if ((event.tasks_changed || event.layout_changed) && is_open_)
        refresh_pending_ = true;
    if (event.lock_changed) {
        close();
        is_open_ = false;
    }
}

std::unique_ptr<ListItemElement> FormTask::create_item(VListElement*, std::int32_t) {
    return std::make_unique<TaskListElement>(*properties, slots_per_page_, *this);
}

void FormTask::close_after_switch() {
    close();
    is_open_ = false;
}

void FormTask::on_back() { close_after_switch(); }
