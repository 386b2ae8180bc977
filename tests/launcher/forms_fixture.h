#pragma once
// The secondary forms on the shipped default skin and language as the build installs them on
// the device, with a headless Application for the form stack.
#include <gtest/gtest.h>

#include <memory>

#include "framework/app/application.h"
#include "framework/elements/standard_elements.h"
#include "tests/launcher/launcher_fixture.h"

class FormsTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        // The Application registers the standard types itself.
        unregister_standard_types();
        app_ = std::make_unique<Application>(u"Brisavel");
        ASSERT_TRUE(properties_.load_skin(u"%app_path%/skins/bin/default.skin", phone_screen()));
        ASSERT_TRUE(properties_.load(u"%app_path%/english.lng"));
    }
    void TearDown() override {
        while (app_ != nullptr && !app_->forms_empty())
            app_->close_form(app_->form_stack().back().form, false);
        app_.reset();
        register_standard_types();
        LauncherTest::TearDown();
    }
    int stack_entries(const FormElement* form) const {
        int n = 0;
        for (const FormEntry& entry : app_->form_stack())
            n += entry.form == form ? 1 : 0;
        return n;
    }
    // Lays a form out on the test screen and runs one frame of it.
    static void frame(FormElement& form, double seconds = 0.02) {
        form.set_horizontal(0, 480);
        form.set_vertical(0, 640);
        form.life_cycle(seconds);
    }

    std::unique_ptr<Application> app_;
};
