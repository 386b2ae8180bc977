#pragma once
// An Application on a throw-away device, headless, with a listener and a form that write down
// what reaches them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/application.h"
#include "framework/app/application_listener.h"
#include "framework/app/game_base.h"
#include "framework/skin/form_element.h"
#include "platform/window/window.h"
#include "tests/support/temp_device.h"

// A form that records its input and answers as told.
class RecordingForm : public FormElement {
public:
    bool mouse_button(const PointerEvent& event) override {
        buttons.push_back(event);
        return true;
    }
    bool mouse_move(const PointerEvent& event) override {
        moves.push_back(event);
        return true;
    }
    bool key_event(const KeyEvent& event) override {
        keys.push_back(event);
        return true;
    }
    bool char_event(const std::u16string& character) override {
        chars.push_back(character);
        return true;
    }

    std::vector<PointerEvent> buttons;
    std::vector<PointerEvent> moves;
    std::vector<KeyEvent> keys;
    std::vector<std::u16string> chars;
};

class RecordingListener : public ApplicationListener {
public:
    void on_other_instance_started(const std::u16string& line) override { lines.push_back(line); }
    bool query_close() override {
        ++close_queries;
        return allow_close;
    }
    void on_form_shown(FormElement* form) override { shown.push_back(form); }
    void on_form_closed(FormElement* form) override { closed.push_back(form); }
    void on_resolution_changed() override { ++resolution_changes; }
    void on_help() override { ++helps; }
    void on_deactivated() override { ++deactivations; }
    void on_activated() override { ++activations; }
    bool on_key(const KeyEvent& event) override {
        keys.push_back(event);
        return consume_keys;
    }

    std::vector<std::u16string> lines;
    std::vector<FormElement*> shown;
    std::vector<FormElement*> closed;
    std::vector<KeyEvent> keys;
    int close_queries = 0;
    bool allow_close = true;
    bool consume_keys = false;
    int resolution_changes = 0;
    int helps = 0;
    int deactivations = 0;
    int activations = 0;
};

// Messages to a window host's main window, and runs of its loop, on a throw-away device.
class WindowHostTest : public testing::Test {
protected:
    virtual GameBase& host() = 0;
    HWND window() { return host().main_window(); }
    LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
        return SendMessageW(window(), message, wparam, lparam);
    }
    // Runs the host's own loop over what is queued now, then ends it.
    void run_queued() {
        PostQuitMessage(0);
        host().run_loop();
    }

    TempDevice device_;
};

class AppTest : public WindowHostTest {
protected:
    void SetUp() override {
        app_ = std::make_unique<Application>(u"AppTest");
        ASSERT_NE(window(), 0u);
    }
    void TearDown() override {
        while (app_ && !app_->forms_empty())
            app_->close_form(app_->form_stack().back().form, false);
        app_.reset();
    }
    GameBase& host() override { return app_->window_host(); }

    std::unique_ptr<Application> app_;
};
