#include "services/shell_services.h"

#include <algorithm>

#include "foundation/paths.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "services/service_listener.h"

namespace {

constexpr WORD DEFAULT_ICON_RESOURCE = 130;

}  // namespace

void ServiceBus::subscribe(ServiceListener* listener) { listeners_.push_back(listener); }

void ServiceBus::unsubscribe(ServiceListener* listener) {
    if (delivering_ == 0) {
        listeners_.remove(listener);
        return;
    }
    // A delivery walks the list: leave the node, so that its walk goes on from there.
    std::replace(listeners_.begin(), listeners_.end(), listener, static_cast<ServiceListener*>(nullptr));
}

void ServiceBus::notify_all(const ServiceEvent& event) {
    ++delivering_;
    // New listeners go to the end of the list, so this walk reaches them in their turn.
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (ServiceListener* listener = *it)
            listener->on_event(event);
    if (--delivering_ == 0)
        listeners_.remove(nullptr);
}

std::size_t ServiceBus::listener_count() const {
    return static_cast<std::size_t>(
        std::count_if(listeners_.begin(), listeners_.end(), [](const ServiceListener* l) { return l != nullptr; }));
}

ShellServices::ShellServices(HINSTANCE instance) : instance_handle_(instance) {
    // The contacts source logs on here, and the icon cache is read from
    // "%app_path%/settings_cache.db", when their issue adds them.
    default_icon_ = LoadIconW(instance_handle_, MAKEINTRESOURCEW(DEFAULT_ICON_RESOURCE));
}

ShellServices::~ShellServices() {
    // The icon cache is written to "%app_path%/settings_cache.db" first, when its issue adds it.
    for (auto& [path, module] : control_panel_modules_)
        free_module(module);
    if (default_icon_)
        DestroyIcon(default_icon_);
}

bool ShellServices::on_caller_id(TelephoneLine& line, const std::u16string&) { return line.call != 0; }

bool ShellServices::run_program(const std::u16string& file, const std::u16string& parameters) {
    return execute_file(file, parameters);
}
