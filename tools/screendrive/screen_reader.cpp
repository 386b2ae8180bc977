#include "screen_reader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string_view>
#include <thread>

namespace {

// The shell draws a frame every 40 ms. A screen is still when it stays the same for a few
// frames; it loops (icons that wobble) when for longer than a few turns of the loop no frame
// shows that was not seen before.
constexpr int SAMPLE_MS = 10;
constexpr int STILL_MS = 120;
constexpr int LOOP_MS = 1000;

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

using Clock = std::chrono::steady_clock;

// A frame read back, and when it was first and last seen.
struct Sighting {
    std::vector<std::uint8_t> pixels;
    Clock::time_point first;
    Clock::time_point last;
};

std::size_t hash_of(const std::vector<std::uint8_t>& pixels) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
}

// Whether every frame seen lately was seen before too.
bool only_old_frames(const std::map<std::size_t, Sighting>& seen, Clock::time_point since) {
    return std::all_of(seen.begin(), seen.end(), [&](const auto& item) { return item.second.first < since; });
}

// The frames of a loop in an order of their own, so that each run grabs the same one.
const std::vector<std::uint8_t>& smallest(const std::map<std::size_t, Sighting>& seen) {
    const auto least = std::min_element(seen.begin(), seen.end(),
                                        [](const auto& a, const auto& b) { return a.second.pixels < b.second.pixels; });
    return least->second.pixels;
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
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(timeout_ms);
    std::map<std::size_t, Sighting> seen;  // the frames of the last loop's length, by their hash
    std::size_t current = 0;
    auto still_since = start;
    for (;;) {
        std::vector<std::uint8_t> frame = read(width, height);
        if (frame.empty()) {
            pixels.clear();
            return false;
        }
        const auto now = Clock::now();
        const std::size_t key = hash_of(frame);
        if (seen.empty() || key != current)
            still_since = now;
        current = key;
        auto [entry, added] = seen.try_emplace(key, Sighting{std::move(frame), now, now});
        entry->second.last = now;
        const auto loop_start = now - std::chrono::milliseconds(LOOP_MS);
        std::erase_if(seen, [&](const auto& item) { return item.second.last < loop_start; });
        const bool still = now - still_since >= std::chrono::milliseconds(STILL_MS);
        if (still || (loop_start > start && only_old_frames(seen, loop_start))) {
            pixels = still ? entry->second.pixels : smallest(seen);
            return true;
        }
        if (now >= end) {
            pixels = entry->second.pixels;
            return false;
        }
        sleep_ms(SAMPLE_MS);
    }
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

bool ScreenReader::key(const std::string& name) {
    Display* d = as_display(display_);
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(d, symbol);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    return true;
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
