#pragma once
// What the application window reports to the one controller that listens to it.
#include <string>

#include "framework/skin/input_event.h"

class FormElement;

class ApplicationListener {
public:
    // Another start handed its command line over; by default the window comes to the front.
    virtual void on_other_instance_started(const std::u16string& command_line);
    // The window is asked to close; true lets it be destroyed.
    virtual bool query_close() { return true; }
    virtual void on_form_shown(FormElement*) {}
    virtual void on_form_closed(FormElement*) {}
    virtual void on_resolution_changed() {}
    virtual void on_help() {}
    virtual void on_deactivated() {}
    virtual void on_activated() {}
    // Every key press and release before the forms see it; true consumes it.
    virtual bool on_key(const KeyEvent&) { return false; }
    virtual ~ApplicationListener() = default;
};
