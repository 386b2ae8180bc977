#include "launcher/view_controller.h"

#include "foundation/log.h"
#include "framework/app/application.h"
#include "framework/app/game_base.h"
#include "framework/skin/skin_choice.h"
#include "launcher/form_main.h"
#include "launcher/secondary_form.h"
#include "platform/window/window.h"
#include "services/service_event.h"
#include "services/shell_services.h"

namespace {

const std::u16string APP_NAME = u"Brisavel";

// Without a services instance the event is dropped silently, so callers need not check for one.
void notify(ServiceEvent& event) {
    if (ShellServices* services = ShellServices::instance())
        services->notify_all(event);
}

// A box owned by the main window, then the end of the message loop.
void fail_and_quit(const std::u16string& text) {
    Application* app = Application::instance();
    MessageBoxW(app != nullptr ? app->window_host().main_window() : 0, text.c_str(), APP_NAME.c_str(), MB_OK);
    if (app != nullptr)
        app->quit();
}

}  // namespace

// The words "lockup" and "lockoff" are not accepted here; they act only through
// on_other_instance_started().
bool is_start_word(const std::u16string& word) { return word == u"run" || word == u"lock" || word == u"runsplash"; }

ViewController::ViewController(const std::u16string& word)
    : command_line_(word), refresh_timer_(std::make_unique<ActiveTimer>(this)) {
    load_watch_.restart();
    log() << "load time " << load_watch_.lap() << "\n";
    refresh_timer_->start(REFRESH_PERIOD);
    // Set before load(), whose final show() reads both flags; "run" leaves both false.
    if (word == u"lock")
        lock_requested_ = true;
    else if (word == u"runsplash")
        splash_requested_ = true;
    load();
    if (Application* app = Application::instance())
        app->set_listener(this);
}

ViewController::~ViewController() {
    // A different listener registered in the meantime keeps its place.
    if (Application* app = Application::instance(); app != nullptr && app->get_listener() == this)
        app->set_listener(nullptr);
    refresh_timer_.reset();
    home_form_.reset();
}

void ViewController::load() {
    if (!load_current_language(properties_, APP_NAME)) {
        fail_and_quit(
            u"No languages, please reinstall\n"
            u"\u041d\u0435 \u043d\u0430\u0439\u0434\u0435\u043d\u044b \u044f\u0437\u044b\u043a\u043e\u0432\u044b\u0435 "
            u"\u0444\u0430\u0439\u043b\u044b, \u043d\u0443\u0436\u043d\u0430 "
            u"\u043f\u0435\u0440\u0435\u0443\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430\n");
        return;
    }
    // A skin is taken only when every form binds to it, so that a skin lacking a node never
    // ends the shell at this or a later start.
    if (!load_current_skin(properties_, APP_NAME, u"", FormMain::skin_binds)) {
        // The language is already loaded at this point, so the message can be looked up by its
        // key.
        fail_and_quit(properties_.translate(u"NoSkins"));
        return;
    }
    // Frees the old form before the new one is built; the assignment alone would build the second
    // while the first still lived.
    home_form_.reset();
    home_form_ = std::make_unique<FormMain>(properties_);
    show();
}

void ViewController::show() {
    log() << "view\n";
    Application* app = Application::instance();
    if (app == nullptr || home_form_ == nullptr)
        return;
    // A form already on the stack is not shown again, and a splash request skips this step and
    // calls show_splash() instead.
    if (!splash_requested_ && !is_on_form_stack(home_form_.get()))
        app->show_form(home_form_.get(), false, true);
    app->bring_to_front();
    if (splash_requested_) {
        home_form_->show_splash(true);
        return;
    }
    if (lock_requested_)
        home_form_->set_lock(true);
    log() << "load time " << load_watch_.lap() << "\n";
}

void ViewController::on_other_instance_started(const std::u16string& word) {
    log() << "on_other_instance_started1:" << word << "\n";
    command_line_ = word;
    // Clears what an earlier word left: otherwise "run" after "lock" would lock again in show().
    lock_requested_ = false;
    splash_requested_ = false;
    // load() ends in show() when it succeeds, so either branch acts on the flags set just before
    // the call.
    const auto show_or_load = [this] {
        if (home_form_ != nullptr)
            show();
        else
            load();
    };
    if (word == u"lock") {
        lock_requested_ = true;
        show_or_load();
    }
    if (word == u"run") {
        if (home_form_ != nullptr)
            log() << "run on\n"
                  << "run on view\n";
        show_or_load();
    }
    if (word == u"lockup") {
        ServiceEvent event;
        event.lockup_requested = 1;
        notify(event);
    }
    if (word == u"lockoff" && home_form_ != nullptr) {
        Application* app = Application::instance();
        // The lock is lifted only while the foreground window is not the shell's own main window.
        if (app != nullptr && GetForegroundWindow() != app->window_host().main_window())
            home_form_->set_lock(false);
    }
    if (word == u"runsplash") {
        splash_requested_ = true;
        show_or_load();
    }
}

void ViewController::on_resolution_changed() {
    if (Application* app = Application::instance())
        app->set_fullscreen(query_screen_params().orientation);
    ServiceEvent event;
    event.layout_changed = 1;
    notify(event);
}

void ViewController::on_activated() {
    ServiceEvent event;
    event.catalog_changed = 1;
    event.status_refresh = 1;
    event.tasks_changed = 1;
    event.contacts_changed = 1;
    notify(event);
}

void ViewController::on_signal(void* sender, void*) {
    if (sender != refresh_timer_.get())
        return;
    ServiceEvent event;
    event.status_refresh = 1;
    notify(event);
    // Started again after the services were told, so the next 10 seconds count from here.
    refresh_timer_->start(REFRESH_PERIOD);
}
