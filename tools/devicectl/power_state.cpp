#include "tools/devicectl/power_state.h"

#include <iostream>

#include "platform/power_manager.h"

std::string power_state_text() { return power_state_name(power_state()); }

bool is_power_state_request(const Arguments& arguments) {
    return arguments.empty() || arguments[0] == "off" || arguments[0] == "on";
}

int run_power_state(const Arguments& arguments) {
    if (arguments.empty()) {
        std::cout << power_state_text() << '\n';
        return EXIT_OK;
    }
    if (arguments.size() != 1)
        return refuse("power", arguments, "off and on take nothing after them", "usage: devicectl power [off|on]");
    const bool stored = arguments[0] == "off" ? power_off() : power_on();
    return stored ? EXIT_OK : fail(EXIT_FAILED, "the power state cannot be stored");
}
