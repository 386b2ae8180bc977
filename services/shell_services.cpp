#include "services/shell_services.h"

#include <algorithm>

#include "foundation/archive.h"
#include "foundation/paths.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel.h"
#include "platform/window/window.h"
#include "services/service_listener.h"

namespace {

constexpr WORD DEFAULT_ICON_RESOURCE = 130;
constexpr char16_t ICON_CACHE_FILE[] = u"%app_path%/settings_cache.db";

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
    // A missing or short cache file leaves the cache empty; what the reader refuses is of no
    // further concern.
    ByteBuffer cache_file;
    if (read_whole_file(ICON_CACHE_FILE, cache_file) == FileRead::ok) {
        MemoryReader reader(cache_file);
        icon_cache_.load(reader);
    }
    default_icon_ = LoadIconW(instance_handle_, MAKEINTRESOURCEW(DEFAULT_ICON_RESOURCE));
}

ShellServices::~ShellServices() {
    // Replaced whole or not at all: a failed write keeps the previous file.
    write_whole_file(ICON_CACHE_FILE, [this](ByteWriter& writer) { return icon_cache_.save(writer); });
    for (auto& [path, module] : control_panel_modules_)
        free_module(module);
    if (default_icon_)
        DestroyIcon(default_icon_);
}

bool ShellServices::on_caller_id(TelephoneLine& line, const std::u16string&) { return line.call != 0; }

bool ShellServices::run_program(const std::u16string& file, const std::u16string& parameters) {
    return execute_file(file, parameters);
}
