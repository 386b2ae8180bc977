#include "framework/app/application_core.h"

#include "foundation/active.h"
#include "foundation/conversions.h"
#include "foundation/locks.h"
#include "foundation/log.h"
#include "framework/app/application.h"
#include "platform/kernel.h"
#include "platform/window/shell.h"

std::u16string window_class_for(const std::u16string& application_name) { return u"FacetorClass_" + application_name; }

ApplicationCore::ApplicationCore(HINSTANCE instance, const std::u16string& application_name)
    : instance_handle_(instance),
      window_class_name_(window_class_for(application_name)),
      application_name_(application_name) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    scheduler_ = std::make_unique<CActiveScheduler>(window_class_name_, instance_handle_);
}

ApplicationCore::~ApplicationCore() {
    // The scheduler goes while COM is still initialized, since it was made after it.
    scheduler_.reset();
    Application::show_running_instance_close_bracket();
    co_uninitialize();
}

bool is_smartphone_platform(const std::u16string& platform_type) { return to_lower(platform_type) == u"smartphone"; }

bool is_smartphone() {
    static const bool answer = [] {
        char16_t text[200] = {};
        SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0);
        // The last unit is forced to zero so that building the string below stops inside the array
        // whatever was written.
        text[199] = 0;
        std::u16string platform(text);
        log() << "static_capability_is_smartphone=" << platform << "\n";
        return is_smartphone_platform(platform);
    }();
    return answer;
}
