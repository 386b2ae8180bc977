#pragma once
// What the tests of the demo's screens share: the 5-6-5 value of a pixel read back, the stylus
// held and moved through XTEST, and a fixture that starts the demo on one form of the test skin.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "formdemo_process.h"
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

// The demo showing one form, started for each test: ready once the pixel at ready_at shows
// ready_pixel. The form's window is closed afterwards.
class DemoScreenTest : public testing::Test {
protected:
    static constexpr int DEMO_START_MS = 20000;

    DemoScreenTest(const char* form, int ready_x, int ready_y, std::uint16_t ready_pixel)
        : form_(form), demo_(form), ready_x_(ready_x), ready_y_(ready_y), ready_pixel_(ready_pixel) {}

    void SetUp() override {
        if (!x_.ok())
            GTEST_SKIP() << "no X display";
        setenv("ORV_FORMDEMO_FORM", form_.c_str(), 1);
        first_ = demo_.start("run");
        window_ = x_.wait_for_window(demo_.window_class(), DEMO_START_MS);
        ASSERT_NE(window_, 0u);
        ASSERT_TRUE(demo_.wait_for_line("ready", DEMO_START_MS));
        ASSERT_TRUE(wait_for_pixel(ready_x_, ready_y_, ready_pixel_)) << form_ << " did not reach the window";
        x_.raise(window_);
    }
    void TearDown() override {
        unsetenv("ORV_FORMDEMO_FORM");
        for (unsigned long window : x_.windows_of_class(demo_.window_class()))
            x_.request_close(window);
    }

    std::uint16_t pixel(int x, int y) {
        int width = 0, height = 0;
        const std::vector<X11Session::Rgb> pixels = x_.read_pixels(window_, width, height);
        if (width != 480 || height != 640)
            return 0x1234;
        return pack(pixels[static_cast<std::size_t>(y * width + x)]);
    }
    bool wait_for_pixel(int x, int y, std::uint16_t value) {
        return wait_until([&] { return pixel(x, y) == value; }, DEMO_START_MS);
    }
    std::vector<std::string> lines_starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : demo_.lines())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    std::string form_;
    X11Session x_;
    ScreenTurn turn_;
    DemoProcesses demo_;
    Stylus stylus_;
    unsigned long window_ = 0;
    std::future<int> first_;

private:
    int ready_x_;
    int ready_y_;
    std::uint16_t ready_pixel_;
};
