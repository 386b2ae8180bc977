#pragma once
// The measured screen: its size, the drawable client rectangle, orientation and density.
#include <cstdint>

#include "foundation/conversions.h"

struct ScreenParams {
    std::int32_t screen_width = 0;
    std::int32_t screen_height = 0;
    std::int32_t client_x = 0;
    std::int32_t client_y = 0;
    std::int32_t client_width = 0;
    std::int32_t client_height = 0;
    std::int32_t orientation = 4;  // 0 to 3 as the display kit reports it; 4 = not yet known
    std::int32_t dpi = 0;          // vertical logical pixels per inch
};

// Same width, height, orientation and dpi; the client rectangle is not compared.
bool same_screen(const ScreenParams& a, const ScreenParams& b);

// The screen's width and height divided by scale (each truncated toward zero).
IntPoint screen_size_scaled(const ScreenParams& screen, double scale);

// Measures the screen afresh; the client rectangle is the whole screen.
ScreenParams query_screen_params();

// The default device's screen, all of it client, for the tools that load a skin without a device
// window.
ScreenParams default_device_screen_params();
