#pragma once
// The power button on the device console: "power" prints the power state, "power off" and
// "power on" press the button (the programs that asked for power broadcasts receive them).
#include "tools/devicectl/console.h"

// True for the arguments this handles: none, "off" or "on".
bool is_power_state_request(const Arguments& arguments);
int run_power_state(const Arguments& arguments);
