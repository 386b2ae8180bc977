#include "tests/integration/shell_render.h"

#include <cstdlib>

#include "framework/app/application.h"
#include "framework/elements/standard_elements.h"
#include "framework/graphics/render_surface.h"
#include "framework/skin/screen_params.h"
#include "launcher/launcher_types.h"
#include "launcher/view_controller.h"
#include "platform/device.h"
#include "platform/gdi/display_kit.h"
#include "services/shell_services.h"

std::vector<std::uint16_t> headless_home(int width, int height) {
    setenv("ORVANE_HEADLESS", "1", 1);
    // The program's own folder holds its skins, languages and icons.
    device_set_module_path(u"\\Program Files\\Brisavel\\Brisavel.exe");
    std::vector<std::uint16_t> pixels;
    set_standard_creators();
    {
        Application app(u"Brisavel");
        app.set_windowed(false);
        app.set_gx_input(false);
        app.set_fullscreen(query_screen_params().orientation);
        register_launcher_types();
        {
            // Surface, controller and services are destroyed in that order at the inner brace,
            // before the launcher types are unregistered and while app still lives.
            ShellServices services(0);
            ViewController controller(u"run");
            RenderSurface surface{Point{width, height}};
            // The fixed step makes this 120 / 60 = 2 seconds of app time, however long the loop
            // takes.
            for (int frame = 0; frame < 120; ++frame) {
                app.tick(1.0 / 60.0);
                app.render(surface);
            }
            for (int y = 0; y < height; ++y) {
                const std::uint16_t* row = surface.target->row(y);
                // Copying by row puts pixel (x, y) at y * width + x: at width 480, (10, 2) is 970.
                pixels.insert(pixels.end(), row, row + width);
            }
        }
        unregister_launcher_types();
    }
    // Programs started later show their windows again.
    setenv("ORVANE_HEADLESS", "0", 1);
    device_set_module_path(u"");
    return pixels;
}
