#include "framework/skin/screen_params.h"

#include "platform/device_screen.h"
#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

bool same_screen(const ScreenParams& a, const ScreenParams& b) {
    return a.screen_width == b.screen_width && a.screen_height == b.screen_height && a.orientation == b.orientation &&
           a.dpi == b.dpi;
}

IntPoint screen_size_scaled(const ScreenParams& screen, double scale) {
    return divide_point(IntPoint{screen.screen_width, screen.screen_height}, scale);
}

ScreenParams query_screen_params() {
    ScreenParams p;
    // The screen's device context is borrowed from the system and has to go back through
    // ReleaseDC, after the last GetDeviceCaps call that uses it.
    const HDC dc = GetDC(0);
    p.dpi = GetDeviceCaps(dc, LOGPIXELSY);
    p.screen_height = GetDeviceCaps(dc, VERTRES);
    p.screen_width = GetDeviceCaps(dc, HORZRES);
    p.orientation = current_orientation();
    p.client_width = p.screen_width;
    p.client_height = p.screen_height;
    ReleaseDC(0, dc);
    return p;
}

ScreenParams default_device_screen_params() {
    ScreenParams p;
    p.screen_width = p.client_width = DEFAULT_DEVICE_SCREEN.width;
    p.screen_height = p.client_height = DEFAULT_DEVICE_SCREEN.height;
    p.orientation = DEFAULT_DEVICE_SCREEN.orientation;
    p.dpi = DEFAULT_DEVICE_SCREEN.dpi;
    return p;
}
