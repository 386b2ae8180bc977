#include "launcher/secondary_form.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "framework/app/application.h"
#include "framework/elements/button_element.h"
#include "framework/elements/vlist_element.h"
#include "services/service_event.h"

SecondaryForm::SecondaryForm(Properties& properties, std::u16string node_name)
    : SkinListener(properties), node_name_(std::move(node_name)) {}

SecondaryForm::~SecondaryForm() {
    // The form must leave the stack before its elements are destroyed, or the application would
    // keep a pointer to it.
    close();
    destroy();
}

void SecondaryForm::reload_skin(Properties& properties) {
    back_button_ = nullptr;
    list_ = nullptr;
    if (!reload(properties, node_name_))
        throw tavrin::NodeNotFoundInSkin{node_name_};
    bind_button_required(back_button_, *this, u"btnBack", static_cast<ButtonListener*>(this));
    bind_nodes();
}

void SecondaryForm::load() {
    Stopwatch watch;
    reload_skin(*properties);
    log() << "load " << node_name_ << " " << watch.elapsed() << "\n";
}

void SecondaryForm::bind_list(std::u16string_view id, ListItemProvider* provider) {
    bind_required(list_, *this, id, nullptr);
    list_->set_provider(provider);
}

void SecondaryForm::on_click(ButtonElement* button, const ButtonEvent&) {
    if (button == back_button_)
        on_back();
}

void SecondaryForm::on_event(const ServiceEvent& event) {
    if (event.lock_changed)
        close();
}

bool is_on_form_stack(const FormElement* form) {
    const Application* app = Application::instance();
    if (app == nullptr)
        return false;
    const auto& stack = app->form_stack();
    return std::any_of(stack.begin(), stack.end(), [form](const FormEntry& entry) { return entry.form == form; });
}

bool SecondaryForm::is_open() const { return is_on_form_stack(this); }

void SecondaryForm::open() {
    // is_open is also false without an application, so the second test is still needed before
    // show_form.
    if (is_open() || Application::instance() == nullptr)
        return;
    Application::instance()->show_form(this, true, true);
}

bool SecondaryForm::close() {
    Application* app = Application::instance();
    return app != nullptr && app->close_form(this, true);
}
