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
// frames. It loops (icons that wobble) when for a while no frame shows that was not seen before;
// a slow build may skip some of the loop's frames for a while, so frames are remembered longer.
constexpr int SAMPLE_MS = 10;
constexpr int STILL_MS = 120;
constexpr int LOOP_MS = 1000;
constexpr int REMEMBER_MS = 5000;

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

// A frame read back: its pixels while it is recent, and when it was first and last seen.
struct Sighting {
    std::vector<std::uint8_t> pixels;
    Clock::time_point first;
    Clock::time_point last;
};
using Sightings = std::map<std::size_t, Sighting>;  // by the hash of the pixels

std::size_t hash_of(const std::vector<std::uint8_t>& pixels) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
}

// Whether every frame seen since then had been seen before.
bool only_old_frames(const Sightings& seen, Clock::time_point since) {
    return std::all_of(seen.begin(), seen.end(),
                       [&](const auto& item) { return item.second.last < since || item.second.first < since; });
}

// Of the loop's frames seen since then, the one of the smallest hash: each run grabs the same.
const std::vector<std::uint8_t>& first_of_loop(const Sightings& seen, Clock::time_point since) {
    const auto found =
        std::find_if(seen.begin(), seen.end(), [&](const auto& item) { return item.second.last >= since; });
    return found->second.pixels;
}

// Forgets the frames not seen for long, and the pixels of those not seen lately.
void forget_old(Sightings& seen, Clock::time_point now) {
    std::erase_if(seen,
                  [&](const auto& item) { return now - item.second.last > std::chrono::milliseconds(REMEMBER_MS); });
    for (auto& [key, sighting] : seen)
        if (now - sighting.last > std::chrono::milliseconds(LOOP_MS))
            sighting.pixels = {};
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
    Sightings seen;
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
        Sighting& sighting = seen.try_emplace(key, Sighting{{}, now, now}).first->second;
        sighting.last = now;
        if (sighting.pixels.empty())
            sighting.pixels = std::move(frame);
        forget_old(seen, now);
        const auto loop_start = now - std::chrono::milliseconds(LOOP_MS);
        const bool still = now - still_since >= std::chrono::milliseconds(STILL_MS);
        if (still || (loop_start > start && only_old_frames(seen, loop_start))) {
            pixels = still ? sighting.pixels : first_of_loop(seen, loop_start);
            return true;
        }
        if (now >= end) {
            pixels = sighting.pixels;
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
