#pragma once
// The one-per-process base of the window host: module handle, window-class name, application
// name and the active-object scheduler of the user-interface thread.
#include <memory>
#include <string>

#include "foundation/singleton.h"
#include "platform/types.h"

class CActiveScheduler;

// The text that stands for an empty command line in a hand-over.
inline constexpr char16_t COMMAND_LINE_EMPTY[] = u"%CommandLineEmpty%";

// The name shared by the main window's class and the hand-over mutex.
std::u16string window_class_for(const std::u16string& application_name);

class ApplicationCore : public Singleton<ApplicationCore> {
public:
    ApplicationCore(HINSTANCE instance, const std::u16string& application_name);
    virtual ~ApplicationCore();
    ApplicationCore(const ApplicationCore&) = delete;
    ApplicationCore& operator=(const ApplicationCore&) = delete;

    HINSTANCE instance_handle() const { return instance_handle_; }
    CActiveScheduler& scheduler() { return *scheduler_; }
    const std::u16string& window_class_name() const { return window_class_name_; }
    const std::u16string& application_name() const { return application_name_; }

private:
    HINSTANCE instance_handle_;
    std::u16string window_class_name_;
    std::u16string application_name_;
    std::unique_ptr<CActiveScheduler> scheduler_;
};

// True on the keypad-only edition of the platform; asked once, then remembered.
bool is_smartphone();
// The test itself, on a platform text as the system reports it.
bool is_smartphone_platform(const std::u16string& platform_type);
