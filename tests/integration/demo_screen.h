#pragma once
// What the tests of the demo's screens share: the 5-6-5 value of a pixel read back, and the
// stylus held and moved through XTEST.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdint>

#include "x11_session.h"

// Back to 5-6-5 from the 8-bit channels that the session scaled up from it.
inline std::uint16_t pack(X11Session::Rgb p) {
    const auto down = [](int v, int max) { return (v * max + 127) / 255; };
    return static_cast<std::uint16_t>(down(p.r, 31) << 11 | down(p.g, 63) << 5 | down(p.b, 31));
}

// The stylus held and moved through XTEST, in window coordinates.
class Stylus {
public:
    Stylus() : display_(XOpenDisplay(nullptr)) {}
    ~Stylus() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    Stylus(const Stylus&) = delete;
    Stylus& operator=(const Stylus&) = delete;

    void move(unsigned long window, int x, int y) {
        Window child = 0;
        int root_x = 0, root_y = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
        XSync(display_, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        XSync(display_, False);
    }

private:
    Display* display_;
};
