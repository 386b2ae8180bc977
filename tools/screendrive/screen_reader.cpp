#include "screen_reader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The shell draws a frame every 40 ms; reads further apart than that see the next one.
constexpr int FRAME_GAP_MS = 120;

Display* as_display(void* display) { return static_cast<Display*>(display); }

// A channel of the visual's mask scaled to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<std::uint8_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

// Windows that go away while the tree is walked are no failure.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

ScreenReader::ScreenReader() : display_(XOpenDisplay(nullptr)) {
    if (display_ != nullptr)
        XSetErrorHandler(ignore_errors);
}

ScreenReader::~ScreenReader() {
    if (display_ != nullptr)
        XCloseDisplay(as_display(display_));
}

int ScreenReader::root_width() const { return DisplayWidth(as_display(display_), DefaultScreen(as_display(display_))); }

int ScreenReader::root_height() const {
    return DisplayHeight(as_display(display_), DefaultScreen(as_display(display_)));
}

std::vector<std::uint8_t> ScreenReader::read(int width, int height) {
    Display* d = as_display(display_);
    if (width <= 0 || height <= 0 || width > root_width() || height > root_height())
        return {};
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb.push_back(channel(pixel, image->red_mask));
            rgb.push_back(channel(pixel, image->green_mask));
            rgb.push_back(channel(pixel, image->blue_mask));
        }
    XDestroyImage(image);
    return rgb;
}

bool ScreenReader::settle(int width, int height, int timeout_ms, std::vector<std::uint8_t>& pixels) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    pixels = read(width, height);
    while (std::chrono::steady_clock::now() < end) {
        sleep_ms(FRAME_GAP_MS);
        std::vector<std::uint8_t> next = read(width, height);
        const bool same = !next.empty() && next == pixels;
        pixels = std::move(next);
        if (same)
            return true;
    }
    return false;
}

void ScreenReader::move(int x, int y) {
    Display* d = as_display(display_);
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
}

void ScreenReader::button(bool down) {
    Display* d = as_display(display_);
    XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
    XSync(d, False);
}

bool ScreenReader::has_window(const std::string& class_name) {
    Display* d = as_display(display_);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        XClassHint hint{};
        if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable ||
            !XGetClassHint(d, children[i], &hint))
            continue;
        found = (hint.res_class != nullptr && class_name == hint.res_class) ||
                (hint.res_name != nullptr && class_name == hint.res_name);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XFree(children);
    return found;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
