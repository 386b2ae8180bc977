#pragma once
// The shell's start-up and command object: loads the language and the skin, builds and shows
// the home form, carries out the words that later starts hand over, and drives the shell's
// periodic status refresh.
#include <memory>
#include <string>

#include "foundation/active.h"
#include "foundation/stopwatch.h"
#include "framework/app/application_listener.h"
#include "framework/skin/properties.h"

class FormMain;

class ViewController : public ApplicationListener, public SignalListener {
public:
    static constexpr double REFRESH_PERIOD = 10.0;  // seconds

    // word is one of "run", "lock" and "runsplash"; loads and shows everything.
    explicit ViewController(const std::u16string& word);
    ~ViewController() override;

    void load();
    void show();
    void on_other_instance_started(const std::u16string& word) override;
    void on_resolution_changed() override;
    void on_activated() override;
    void on_signal(void* sender, void* report) override;

    FormMain* home_form() const { return home_form_.get(); }
    Properties& properties() { return properties_; }
    const std::u16string& command_line() const { return command_line_; }
    bool lock_requested() const { return lock_requested_; }
    bool splash_requested() const { return splash_requested_; }

private:
    std::u16string command_line_;
    Properties properties_;
    std::unique_ptr<FormMain> home_form_;
    std::unique_ptr<ActiveTimer> refresh_timer_;
    Stopwatch load_watch_;
    bool lock_requested_ = false;
    bool splash_requested_ = false;
};

// The words a first start accepts, whole and case-sensitive.
bool is_start_word(const std::u16string& word);
