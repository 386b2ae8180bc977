#include "launcher/lock_panel.h"

#include <algorithm>

#include "foundation/date_time.h"
#include "foundation/log.h"
#include "foundation/message_queue.h"
#include "foundation/registry.h"
#include "framework/app/application.h"
#include "framework/elements/button_element.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/progress_element.h"
#include "framework/elements/text_element.h"
#include "framework/skin/properties.h"
#include "launcher/form_main.h"
#include "launcher/form_splash.h"
#include "launcher/icon_page.h"
#include "launcher/secondary_form.h"
#include "services/service_event.h"
#include "services/shell_services.h"

bool write_lock_code(std::uint8_t code, bool logged) {
    WriteQueue queue(LOCK_QUEUE_NAME);
    if (!queue.create())
        return false;
    if (logged)
        log() << "queue write\n";
    return queue.write_message(code);
}

bool FormMain::is_locked() const { return nodes_.lockpanel->visible; }

void FormMain::move_knob(int x) {
    knob_x_ = x;
    nodes_.slider->set_border_min({knob_x_, nodes_.slider->border_min.y});
}

void FormMain::set_lock(bool value) {
    log() << "lock value=" << (value ? "true" : "false") << "\n";
    if (nodes_.dragpanel->visible)
        nodes_.dragpanel->set_visible(false);
    if (value) {
        // Nothing of the home screen may work above the lock panel.
        if (is_on_form_stack(popup_menu_.get()))
            popup_menu_->cancel();
        form_splash_->show(false);
    }
    if (Application* app = Application::instance())
        app->set_gx_input(value);
    nodes_.lockpanel->set_visible(value);
    nodes_.top_buttons->set_visible(value);
    move_knob(knob_start_x_);
    nodes_.page->stop_drag_mode();
    ServiceEvent event;
    event.lock_changed = 1;
    if (ShellServices* services = ShellServices::instance())
        services->notify_all(event);
    nodes_.page->scroll_to_first(0);
    nodes_.page->set_enabled(!value);
    refresh_status();
    if (value) {
        write_lock_code(MESSAGE_RUNLOCKDONE, false);
        return;
    }
    log() << "queue create\n";
    write_lock_code(MESSAGE_RUNLOCKEXIT, true);
}

void FormMain::on_drag(ButtonElement* button, ButtonDragEvent& drag) {
    if (button != nodes_.slider || knob_x_ < knob_start_x_)
        return;
    move_knob(std::max(knob_start_x_, knob_x_ + drag.dx));
    const Element& knob = *nodes_.slider;
    // The knob's x is made relative to its parent before the comparison. With the parent at 20, a
    // knob at x 180 that is 60 wide ends at 160 + 60 = 220; a form width of 240 less a border of
    // 20 is also 220, so it unlocks.
    const int laid_out_x = knob.x - (knob.parent != nullptr ? knob.parent->x : 0);
    if (laid_out_x + knob.width < width - knob.border_max.x)
        return;
    unlock_by_knob();
}

void FormMain::unlock_by_knob() {
    log() << "send message\n";
    log() << "queue create\n";
    write_lock_code(MESSAGE_RUNLOCKEXIT, true);
    if (Application* app = Application::instance())
        app->set_gx_input(false);
    log() << "remove_modal_form\n";
    nodes_.page->set_enabled(true);
    nodes_.lockpanel->set_visible(false);
    nodes_.top_buttons->set_visible(false);
    move_knob(knob_start_x_);
    log() << "remove_modal_form done\n";
}

void FormMain::life_cycle(double seconds) {
    Element::life_cycle(seconds);
    // A released knob moves back by a fixed step per call, whatever the elapsed seconds; the max
    // makes it land exactly on the start, which ends the movement.
    if (is_locked() && !nodes_.slider->is_pressed() && knob_x_ != knob_start_x_)
        move_knob(std::max(knob_start_x_, knob_x_ - KNOB_SPRING));
    if (first_hint_ && nodes_.page->is_drag_mode()) {
        show_drag_hint(true);
        // The flag stops the hint for this run, and the registry value records that beyond the
        // run.
        first_hint_ = false;
        registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane\\Brisavel", u"First", 0);
    }
}

void FormMain::show_drag_hint(bool on) {
    nodes_.dragpanel->set_visible(on);
    if (Application* app = Application::instance())
        app->set_gx_input(on);
    nodes_.page->set_enabled(!on);
}

void FormMain::refresh_status() {
    const ShellServices* services = ShellServices::instance();
    if (services == nullptr)
        return;
    // refresh_lock_panel dereferences the services without a check of its own, so it relies on the
    // null test above.
    if (is_locked())
        refresh_lock_panel();
    nodes_.node_wifi->set_visible(services->network_connected());
    nodes_.node_bluetooth->set_visible(services->bluetooth_on());
}

void FormMain::refresh_lock_panel() {
    const ShellServices& services = *ShellServices::instance();
    const double battery = services.battery_level();
    nodes_.battery_normal->set_fraction(battery);
    nodes_.battery_pressed->set_fraction(battery);
    current_profile_ = services.sound_profile();
    nodes_.chk_profiles->set_current(current_profile_, false);
    // One reading serves the time, weekday and date, so they cannot disagree when midnight passes
    // between two calls.
    const DateTime now = DateTime::now();
    const std::u16string time = now.time_text();
    nodes_.btn_time->set_text(time);
    nodes_.time->set_text(time);
    const DateFields fields = now.fields();
    nodes_.dayofweek->set_text(day_name(day_of_week(fields.year, fields.month, fields.day), true));
    nodes_.monthyear->set_text(now.date_text(true));
    nodes_.btn_operator->set_text(services.operator_name(properties->translate(u"NoService")));
    const double signal = services.signal_strength();
    nodes_.signal_normal->set_fraction(signal);
    nodes_.signal_pressed->set_fraction(signal);
}
