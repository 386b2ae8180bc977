#include "launcher/live_icons.h"

#include <cmath>

#include "foundation/conversions.h"
#include "foundation/paths.h"
#include "framework/skin/properties.h"
#include "services/catalogs.h"
#include "services/service_event.h"
#include "services/shell_services.h"

namespace {

// Opens the control-panel applet whose key the services find; nothing without one.
void open_settings(bool (ShellServices::*find_key)(std::u16string&)) {
    ShellServices& services = *ShellServices::instance();
    std::u16string key;
    if ((services.*find_key)(key))
        services.run_program(CONTROL_PANEL_PROGRAM, key);
}

}  // namespace

void LiveIcon::on_event(const ServiceEvent& event) {
    if (event.status_refresh)
        refresh();
}

void LiveIcon::show_first_reading(bool show_text, const std::u16string& caption_text) {
    finish(show_text, caption_text);
    refresh();
}

std::u16string load_percent_text(double load) {
    // The cast drops the fraction, so a load of 0.756 gives 75.6 and then "75%". The 1e9 limit
    // stays below the largest 32-bit int, about 2.1e9; a NaN from 0 / 0 fails isfinite and shows
    // "0%".
    const double percent = load * 100.0;
    // A total of 0 gives no ratio at all; the conversion below is only defined for numbers in range.
    const int whole = std::isfinite(percent) && std::abs(percent) < 1e9 ? static_cast<int>(percent) : 0;
    std::u16string text;
    append_int(text, whole);
    return text + u"%";
}

BatteryIcon::BatteryIcon(const Properties& properties, const AppletInfo&, bool show_text) {
    progress_ = load_reading<ProgressElement>(properties, u"BatteryIcon", u"btnBattery", u"power_progress");
    show_first_reading(show_text, properties.translate(u"Battery"));
}

void BatteryIcon::refresh() { progress_->set_fraction(ShellServices::instance()->battery_level()); }

void BatteryIcon::click() { open_settings(&ShellServices::power_settings_key); }

MemoryIcon::MemoryIcon(const Properties& properties, const AppletInfo&, bool show_text) {
    physical_ = load_reading<TextElement>(properties, u"MemoryIcon", u"btnMemory", u"phys");
    show_first_reading(show_text, properties.translate(u"Memory"));
}

void MemoryIcon::click() { open_settings(&ShellServices::memory_settings_key); }

void MemoryIcon::refresh() {
    double physical = 0.0, virtual_memory = 0.0;
    ShellServices::instance()->memory_load(physical, virtual_memory);
    physical_->set_text(load_percent_text(physical));
}

void CounterIcon::build(const Properties& properties, std::u16string_view form, std::u16string_view button,
                        const char16_t* caption, bool show_text) {
    load_form(properties, form, button);
    indicator_ = bind<Element>(*this, u"indicator");
    count_text_ = bind<TextElement>(*indicator_, u"text");
    bind_delete_marker();
    bind_caption();
    show_first_reading(show_text, properties.translate(caption));
}

void CounterIcon::refresh() {
    const int n = count();
    indicator_->set_visible(n != 0);
    std::u16string text;
    count_text_->set_text(append_int(text, n));
}

PhoneIcon::PhoneIcon(const Properties& properties, const AppletInfo&, bool show_text) {
    build(properties, u"PhoneIcon", u"btnPhone", u"Phone", show_text);
}

int PhoneIcon::count() const { return missed_call_count(); }

void PhoneIcon::click() { ShellServices::instance()->run_program(u"%windows%/cprog.exe", u""); }

EmailIcon::EmailIcon(const Properties& properties, const AppletInfo&, bool show_text) {
    build(properties, u"EmailIcon", u"btnEmail", u"Email", show_text);
}

int EmailIcon::count() const { return ShellServices::instance()->unread_email_count(); }

void EmailIcon::click() { ShellServices::instance()->run_program(u"%windows%/Tmail.exe", u""); }

SmsIcon::SmsIcon(const Properties& properties, const AppletInfo&, bool show_text) {
    build(properties, u"SmsIcon", u"btnSms", u"Sms", show_text);
}

int SmsIcon::count() const { return ShellServices::instance()->unread_sms_count(); }

void SmsIcon::click() {
    std::u16string parlet;
    ShellServices& services = *ShellServices::instance();
    if (find_installed_app(u"Orvane Parlet", u"Parlet.exe", parlet)) {
        services.run_program(parlet, u"");
        return;
    }
    services.run_program(u"%windows%/Tmail.exe", u"-service \"SMS\"");
}

CalendarIcon::CalendarIcon(const Properties& properties, const AppletInfo& info, bool show_text)
    : info_(info), properties_(properties) {
    weekday_ = load_reading<TextElement>(properties, u"CalendarIcon", u"btnCalendar", u"dayofweek");
    day_ = bind<TextElement>(*button_, u"day");
    show_first_reading(show_text, base_name(info_.shortcut_path));
}

void CalendarIcon::refresh() { show(DateTime::now()); }

void CalendarIcon::show(const DateTime& date) {
    date_ = date;
    const DateFields today = date.fields();
    // append_int extends key in place and returns it, so a day_of_week result of 3 looks up
    // "DAY_OF_WEEK_3"; the translations need an entry for each weekday number.
    std::u16string key = u"DAY_OF_WEEK_";
    weekday_->set_text(properties_.translate(append_int(key, day_of_week(today.year, today.month, today.day))));
    day_->set_text(date_.day_text());
}

void CalendarIcon::click() {
    ShellServices& services = *ShellServices::instance();
    std::u16string calendar;
    services.calendar_path(calendar);
    services.run_program(info_.shortcut_path, calendar);
}

void FrameIcon::build(const Properties& properties, std::u16string_view form, std::u16string_view button,
                      const char16_t* caption, bool show_text) {
    load_form(properties, form, button);
    bind_caption();
    indicator_ = bind<MultiNodeElement>(*button_, u"indicator");
    indicator_->bind_listener(nullptr);
    bind_delete_marker();
    show_first_reading(show_text, properties.translate(caption));
}

void FrameIcon::refresh() { indicator_->set_current(frame(), false); }

ActiveSyncIcon::ActiveSyncIcon(const Properties& properties, const AppletInfo& info, bool show_text) : FrameIcon(info) {
    build(properties, u"ActiveSyncIcon", u"btnActiveSync", u"ActiveSync", show_text);
}

std::int32_t ActiveSyncIcon::frame() const { return ShellServices::instance()->desktop_connected() ? 1 : 0; }

void ActiveSyncIcon::click() {
    ShellServices& services = *ShellServices::instance();
    std::u16string activesync;
    services.activesync_path(activesync);
    services.run_program(info_.shortcut_path, activesync);
}

ProfileIcon::ProfileIcon(const Properties& properties, const AppletInfo& info, bool show_text) : FrameIcon(info) {
    build(properties, u"ProfileIcon", u"btnProfile", u"Profile", show_text);
}

std::int32_t ProfileIcon::frame() const { return ShellServices::instance()->sound_profile(); }

void ProfileIcon::click() {
    ServiceEvent event;
    event.open_profile_menu = 1;
    ShellServices::instance()->notify_all(event);
}

ClockIcon::ClockIcon(const Properties& properties, const AppletInfo& info, bool show_text) : info_(info) {
    load_form(properties, u"ClockIcon", u"btnClock");
    bind_delete_marker();
    bind_caption();
    time_ = bind<TextElement>(*button_, u"time");
    show_first_reading(show_text, properties.translate(u"Clock"));
}

void ClockIcon::refresh() { time_->set_text(DateTime::now().time_text()); }

void ClockIcon::click() { open_settings(&ShellServices::clock_settings_key); }
