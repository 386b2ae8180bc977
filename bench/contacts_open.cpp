// Measures the opening of the contact list as a person sees it: from the tap on "Contacts" in
// the home form's plus menu of the real shell to the first frame on screen after it (the first
// damage that the shell drew itself into its window, bench/frame_watcher.h), on two devices with
// different numbers of made-up contacts, run by run in turn, and prints the medians and the ratio
// of the second to the first.
//
//   contacts_open_bench RUNS COUNT DEVICE COUNT DEVICE
//
// Each DEVICE is a device folder without contacts (a copy of the build's device); the first is
// the reference. Its COUNT contacts are written into it first. Every run starts the shell on the
// device (`Brisavel.exe run`), waits until it rests, taps the plus icon, waits until the menu
// rests, presses "Contacts" and waits until the pressed row is drawn, then releases: the time
// runs from the release (where the tap takes effect) to the next frame. The shell is then asked
// to close. One uncounted run on each device comes first: it is that device's first boot.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/frame_watcher.h"
#include "bench/made_up_contacts.h"
#include "platform/device.h"
#include "tools/screendrive/screen_reader.h"

namespace {

// Where the default skin puts them on a 480 x 640 screen, in window coordinates: the plus icon
// in the first cell of the home page, and the "Contacts" row of the plus menu.
constexpr XPoint PLUS_ICON{60, 64};
constexpr XPoint CONTACTS_ROW{110, 368};
// The shell draws only what changed; a screen without a frame for this long rests.
constexpr auto QUIET = std::chrono::milliseconds(300);

struct Device {
    int contacts;
    std::string root;
    std::vector<double> ms;
};

class Tapper {
public:
    Tapper(FrameWatcher& watcher, ScreenReader& screen) : watcher_(watcher), screen_(screen) {}

    // One start of the shell on the device: milliseconds from the tap on "Contacts" to the
    // next frame; none when a step failed.
    std::optional<double> open_contacts(const Device& device) {
        setenv("ORVANE_DEVICE_ROOT", device.root.c_str(), 1);
        const Start shell{{device.root + "/Program Files/Brisavel/Brisavel.exe", "run"}, "FacetorClass_Brisavel", ""};
        std::optional<double> ms;
        if (watcher_.start(shell) && watcher_.rest(QUIET))
            ms = timed_tap();
        watcher_.stop();
        return ms;
    }

private:
    std::optional<double> timed_tap() {
        const std::optional<XPoint> origin = watcher_.window_origin();
        if (!origin || !press(*origin, PLUS_ICON) || !release() || !press(*origin, CONTACTS_ROW))
            return std::nullopt;
        const Clock::time_point tapped = Clock::now();
        screen_.button(false);
        return watcher_.frame_after(tapped);
    }

    // Each step waits until what it made the shell draw is on screen.
    bool press(XPoint origin, XPoint at) {
        screen_.move(origin.x + at.x, origin.y + at.y);
        screen_.button(true);
        return watcher_.rest(QUIET);
    }
    bool release() {
        screen_.button(false);
        return watcher_.rest(QUIET);
    }

    FrameWatcher& watcher_;
    ScreenReader& screen_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s RUNS COUNT DEVICE COUNT DEVICE\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<Device> devices{{std::atoi(argv[2]), argv[3], {}}, {std::atoi(argv[4]), argv[5], {}}};
    for (const Device& device : devices) {
        device_set_root(device.root);
        if (device.contacts < 0 || !fill_made_up_contacts(device.contacts)) {
            std::fprintf(stderr, "cannot write %d contacts into %s\n", device.contacts, device.root.c_str());
            return 1;
        }
    }
    // The tapper's connection first: the watcher's error handler is the one that stays.
    ScreenReader screen;
    if (runs < 1 || !screen.ok()) {
        std::fprintf(stderr, "%s\n", runs < 1 ? "RUNS must be at least 1" : "cannot open the X display");
        return 2;
    }
    const std::unique_ptr<FrameWatcher> watcher = open_frame_watcher();
    if (!watcher)
        return 2;
    Tapper tapper(*watcher, screen);
    for (int run = -1; run < runs; ++run) {
        for (Device& device : devices) {
            const std::optional<double> ms = tapper.open_contacts(device);
            if (!ms)
                return 1;
            if (run >= 0)
                device.ms.push_back(*ms);
        }
    }
    const Device& reference = devices[0];
    const Device& measured = devices[1];
    const double reference_ms = median(reference.ms);
    const double measured_ms = median(measured.ms);
    std::printf(
        "opening Contacts, tap to the first frame on screen (first own damage), %d interleaved runs "
        "each (medians)\n",
        runs);
    for (const Device& device : devices)
        std::printf("  %6d contacts %8.2f ms\n", device.contacts, median(device.ms));
    if (measured.contacts != reference.contacts)
        std::printf("  %.2f us a contact more\n",
                    (measured_ms - reference_ms) * 1000.0 / (measured.contacts - reference.contacts));
    std::printf("%d / %d contacts = %.2f (how the opening grows with the contacts; 1 means not at all)\n",
                measured.contacts, reference.contacts, measured_ms / reference_ms);
    return 0;
}
