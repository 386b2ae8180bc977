#include "tools/devicectl/screen_verb.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/device_screen.h"
#include "platform/registry.h"
#include "platform/window/window.h"

namespace {

// A whole number in [low, high], or false.
bool parse_in(const std::string& text, int low, int high, int& out) {
    // The end pointer must reach the end of the text, so "480x" fails although 480 parses. The
    // output is written only on success.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Whether the screen's key can be read: the device screen alone falls back to its defaults.
LONG screen_key_state() {
    // A missing key counts as success because the defaults then apply; other errors are passed on
    // to the caller.
    HKEY key = 0;
    const LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Device", 0, KEY_READ, &key);
    if (error == ERROR_SUCCESS)
        RegCloseKey(key);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

int run(const Arguments& arguments) {
    // A device whose registry was never written has the default screen; reading it creates nothing.
    const bool stored = std::filesystem::exists(registry_file());
    if (const LONG error = stored ? screen_key_state() : ERROR_SUCCESS; error != ERROR_SUCCESS)
        return registry_failed("cannot read the device screen", error);
    // Arguments left out keep these values: "screen 480 800" changes the size but writes the
    // current dpi and orientation back.
    DeviceScreen screen = stored ? device_screen() : DEFAULT_DEVICE_SCREEN;
    if (arguments.empty()) {
        std::cout << screen.width << ' ' << screen.height << ' ' << screen.dpi << ' ' << screen.orientation << '\n';
        return EXIT_OK;
    }
    if (arguments.size() < 2 || arguments.size() > 4)
        return fail(EXIT_USAGE, "usage: devicectl screen [WIDTH HEIGHT [DPI [ORIENTATION]]]");
    if (!parse_in(arguments[0], 1, 8192, screen.width) || !parse_in(arguments[1], 1, 8192, screen.height))
        return fail(EXIT_USAGE, "width and height are whole numbers from 1 to 8192");
    if (arguments.size() > 2 && !parse_in(arguments[2], 1, 2000, screen.dpi))
        return fail(EXIT_USAGE, "dpi is a whole number from 1 to 2000");
    if (arguments.size() > 3 && !parse_in(arguments[3], 0, 3, screen.orientation))
        return fail(EXIT_USAGE, "orientation is 0, 1, 2 or 3 (0, 90, 180 or 270 degrees)");
    // Reached only after the last argument has passed its check, so a bad ORIENTATION leaves the
    // stored width and height alone.
    if (!device_set_screen(screen))
        return fail(EXIT_FAILED, "the device registry refused the screen settings");
    // Running programs measure the screen again when told.
    broadcast_device_screen_change();
    return EXIT_OK;
}

}  // namespace

const Verb SCREEN_VERB = {
    "screen",
    "  screen                                    print WIDTH HEIGHT DPI ORIENTATION\n"
    "  screen WIDTH HEIGHT [DPI [ORIENTATION]]   change the device screen and tell the programs\n",
    run,
};
