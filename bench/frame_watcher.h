#pragma once
// Watches the frames a program draws into its window: the damage (X DAMAGE extension) on the
// window that the program drew itself, for the benchmarks that time up to a frame on screen.
//
// The watcher stands in for the window manager: it takes the top-level map and configure
// requests, so that it can watch a window before the server shows it, and passes them on. When
// the server maps or uncovers a window it paints the window's background and reports the painted
// boxes as damage, followed by the Expose events for the same boxes; damage with a matching Expose
// is therefore the server's and not a frame.
//
// A program is asked to close its window as a window manager asks (WM_DELETE_WINDOW), so that it
// ends as it normally does and the next start finds what a normal start finds (a killed one would
// leave its named mutexes abandoned); one that does not end soon is killed. The next start waits
// until its window is gone.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// What is started and how its window is told.
struct Start {
    std::vector<std::string> command;
    std::string window_class;  // empty: the program's first mapped window
    std::string before;        // empty: nothing to run first
};

class FrameWatcher {
public:
    // Takes the display: it is closed with the watcher.
    FrameWatcher(Display* display, int damage_event);
    FrameWatcher(const FrameWatcher&) = delete;
    FrameWatcher& operator=(const FrameWatcher&) = delete;
    ~FrameWatcher();

    // Whether the watcher is the window manager; it cannot be while another one runs.
    bool ok() const;

    // Starts the program and waits for its first frame: milliseconds from the spawn, none when
    // it failed (the program is then ended). It keeps running until stop().
    std::optional<double> start(const Start& start);
    // The running program's next frame after `since`: milliseconds from `since`; none when it
    // ended or drew nothing in time.
    std::optional<double> frame_after(Clock::time_point since);
    // Waits until the running program has drawn nothing for `quiet`; false when it ended or
    // kept drawing for long.
    bool rest(Clock::duration quiet);
    // The top-left of the program's window on the root window.
    std::optional<XPoint> window_origin();
    // Asks the running program to close its window and waits until it ended.
    void stop();

    // start, then stop.
    std::optional<double> start_to_frame(const Start& start);

private:
    std::optional<Clock::time_point> own_damage(Clock::time_point deadline);
    bool painted_by_server(const XRectangle& area);
    bool next_event(XEvent& event, Clock::time_point deadline);
    bool pass_on(const XEvent& event);
    void watch_if_ours(Window window);
    bool exited(pid_t pid);
    bool ended_within(pid_t pid, Clock::duration timeout);
    void ask_to_close(Window window);
    unsigned long pid_of(Window window);
    std::string class_of(Window window);
    void wait_destroyed(Window window);

    Display* display_;
    Window root_;
    int damage_notify_ = 0;
    Atom pid_atom_;
    Atom protocols_atom_;
    Atom delete_atom_;
    pid_t pid_ = 0;  // of the running program
    bool reaped_ = false;
    std::string name_;  // of the running program, for the messages
    std::string window_class_;
    Window window_ = None;
    Damage damage_ = None;
};

// Opens the display and a watcher on it; null, with the reason on stderr, when the display cannot
// be opened, has no DAMAGE extension or has another window manager.
std::unique_ptr<FrameWatcher> open_frame_watcher();

double median(std::vector<double> values);
