#pragma once
// The shell's objects as the shell builds them on the device the process runs on: the
// application, the device services, the default skin with English, and the home form, shown,
// with a 480 x 640 back buffer to render into. The benchmarks of whole frames share them.
#include <memory>

#include "framework/app/application.h"
#include "framework/elements/standard_elements.h"
#include "framework/graphics/render_surface.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"
#include "launcher/form_main.h"
#include "launcher/launcher_types.h"
#include "services/shell_services.h"

class ShellObjects {
public:
    // prepare sees the home form, with the loaded skin, before it is shown.
    template <class Prepare>
    explicit ShellObjects(Prepare prepare) {
        set_standard_creators();
        app_ = std::make_unique<Application>(u"Brisavel");
        register_launcher_types();
        services_ = std::make_unique<ShellServices>(0);
        ok_ = properties_.load_skin(u"%app_path%/skins/bin/default.skin", query_screen_params()) &&
              properties_.load(u"%app_path%/english.lng");
        if (!ok_)
            return;
        form_ = std::make_unique<FormMain>(properties_);
        prepare(*form_, properties_);
        app_->show_form(form_.get(), false, false);
    }
    ShellObjects() : ShellObjects([](FormMain&, Properties&) {}) {}
    ShellObjects(const ShellObjects&) = delete;
    ShellObjects& operator=(const ShellObjects&) = delete;
    ~ShellObjects() {
        while (app_ && !app_->forms_empty())
            app_->close_form(app_->form_stack().back().form, false);
        form_.reset();
        services_.reset();
        unregister_launcher_types();
    }

    bool ok() const { return ok_; }
    Application& app() { return *app_; }
    FormMain& form() { return *form_; }
    RenderSurface& screen() { return screen_; }

private:
    std::unique_ptr<Application> app_;
    std::unique_ptr<ShellServices> services_;
    Properties properties_;
    std::unique_ptr<FormMain> form_;
    RenderSurface screen_{Point{480, 640}};
    bool ok_ = false;
};
