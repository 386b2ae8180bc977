#include "launcher/win_main.h"

#include <memory>
#include <string>

#include "foundation/locks.h"
#include "foundation/log.h"
#include "framework/app/application.h"
#include "framework/elements/standard_elements.h"
#include "framework/skin/screen_params.h"
#include "launcher/launcher_types.h"
#include "launcher/view_controller.h"
#include "platform/utf8.h"
#include "platform/window/window.h"
#include "services/shell_services.h"

namespace {

const std::u16string APP_NAME = u"Brisavel";

void log_step(int step) { log() << std::to_string(tick_count()) << "WinMain " << step << "\n"; }

}  // namespace

std::u16string join_arguments(int argc, const char* const* argv) {
    std::string line;
    // Skips the program's own name: {"shell", "run"} gives "run".
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    return from_utf8(line);
}

int WinMain(HINSTANCE instance, HINSTANCE, const std::u16string& command_line, int) {
    log_step(0);
    const std::u16string line = command_line;
    log_step(1);
    if (Application::show_running_instance_open_bracket(line, APP_NAME))
        return 0;
    log_step(2);
    set_standard_creators();
    Application app(APP_NAME);
    app.set_windowed(false);
    app.set_gx_input(false);
    app.set_fullscreen(query_screen_params().orientation);
    log_step(3);
    register_launcher_types();
    {
        // The inner scope ends the services before the launcher types are unregistered; the
        // controller, created later, is reset inside it.
        ShellServices services(instance);
        if (is_start_word(line)) {
            auto controller = std::make_unique<ViewController>(line);
            log_step(4);
            app.run();
            controller.reset();
        } else {
            MessageBoxW(0, u"Please run links\n", APP_NAME.c_str(), MB_OK);
            log_step(5);
        }
    }
    unregister_launcher_types();
    return 0;
}
