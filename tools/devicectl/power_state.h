#pragma once
// The power button on the device console: "power" prints the power state, "power off" and
// "power on" press the button (the programs that asked for power broadcasts receive them).
#include <string>

#include "tools/devicectl/console.h"

// The power state: "on", "unattended" or "suspended".
std::string power_state_text();
// True for the arguments this handles: none, "off" or "on".
bool is_power_state_request(const Arguments& arguments);
int run_power_state(const Arguments& arguments);
