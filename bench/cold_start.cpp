// Measures how long a program takes from its spawn to its first frame: the first damage (X DAMAGE
// extension) on its window that the program drew itself, interleaved run by run with one or more
// reference programs, and prints every median and the program's ratio to each reference.
//
// The watcher stands in for the window manager: it takes the top-level map and configure
// requests, so that it can watch a window before the server shows it, and passes them on. When
// the server maps or uncovers a window it paints the window's background and reports the painted
// boxes as damage, followed by the Expose events for the same boxes; damage with a matching Expose
// is therefore the server's and not a frame.
//
// Once it has drawn, each program is asked to close its window as a window manager asks
// (WM_DELETE_WINDOW), so that it ends as it normally does and the next start finds what a normal
// start finds (a killed one would leave its named mutexes abandoned); one that does not end soon
// is killed. The next run waits until its window is gone.
//
//   cold_start_bench RUNS [--class CLASS] [--before COMMAND] REFERENCE... -- PROGRAM [ARGS...]
//
// --class: the program's window is its top-level window of that class (without: its first
// mapped one). --before: a shell command run before each start of the program, untimed (a fresh
// copy of the device, for one). Each run starts every reference in turn, then the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto FRAME_TIMEOUT = std::chrono::seconds(30);
constexpr auto CLOSE_TIMEOUT = std::chrono::seconds(5);
constexpr auto GONE_TIMEOUT = std::chrono::seconds(5);

// What is started and how its window is told.
struct Start {
    std::vector<std::string> command;
    std::string window_class;  // empty: the program's first mapped window
    std::string before;        // empty: nothing to run first
};

// Windows of programs that end while the watcher still speaks of them are no failure; a refused
// selection (another window manager runs) is noted.
bool access_refused = false;
int note_errors(Display*, XErrorEvent* error) {
    access_refused = access_refused || error->error_code == BadAccess;
    return 0;
}

class Watcher {
public:
    Watcher(Display* display, int damage_event) : display_(display), root_(DefaultRootWindow(display)) {
        damage_notify_ = damage_event + XDamageNotify;
        XSetErrorHandler(note_errors);
        XSelectInput(display_, root_, SubstructureNotifyMask | SubstructureRedirectMask);
        pid_atom_ = XInternAtom(display_, "_NET_WM_PID", False);
        protocols_atom_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        delete_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSync(display_, False);
    }

    // Whether the watcher is the window manager; it cannot be while another one runs.
    bool ok() const { return !access_refused; }

    // Milliseconds from the spawn to the program's first frame; none when it failed.
    std::optional<double> start_to_frame(const Start& start) {
        if (!start.before.empty() && std::system(start.before.c_str()) != 0) {
            std::fprintf(stderr, "the command before the start failed: %s\n", start.before.c_str());
            return std::nullopt;
        }
        std::vector<char*> argv;
        for (const std::string& word : start.command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        window_class_ = start.window_class;
        window_ = None;
        pid_t pid = 0;
        const Clock::time_point started = Clock::now();
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", argv[0]);
            return std::nullopt;
        }
        pid_ = pid;
        const std::optional<double> elapsed = wait_frame(started, argv[0]);
        if (damage_ != None) {
            XDamageDestroy(display_, damage_);
            damage_ = None;
        }
        const Window window = window_;
        pid_ = 0;
        if (window != None) {
            ask_to_close(window);
        }
        if (!ended_within(pid, CLOSE_TIMEOUT)) {
            std::fprintf(stderr, "%s did not end when asked to close; killed\n", argv[0]);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (window != None) {
            wait_destroyed(window);
        }
        return elapsed;
    }

private:
    std::optional<double> wait_frame(Clock::time_point started, const char* name) {
        const Clock::time_point deadline = started + FRAME_TIMEOUT;
        while (Clock::now() < deadline) {
            XEvent event;
            if (!next_event(event, deadline)) {
                if (exited(pid_)) {
                    std::fprintf(stderr, "%s ended before its first frame\n", name);
                    return std::nullopt;
                }
                continue;
            }
            if (event.type != damage_notify_) {
                continue;
            }
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            const Clock::time_point drawn = Clock::now();
            if (damage.drawable == window_ && !painted_by_server(damage.area)) {
                return std::chrono::duration<double, std::milli>(drawn - started).count();
            }
        }
        std::fprintf(stderr, "%s showed no frame in time\n", name);
        return std::nullopt;
    }

    // Whether an Expose of the same box follows: the server sends it after its own paint, in the
    // same request, so it is queued once the server has answered a round trip.
    bool painted_by_server(const XRectangle& area) {
        XSync(display_, False);
        struct Box {
            Window window;
            XRectangle area;
        } box{window_, area};
        XEvent expose;
        return XCheckIfEvent(
                   display_, &expose,
                   [](Display*, XEvent* e, XPointer arg) -> Bool {
                       const Box& b = *reinterpret_cast<const Box*>(arg);
                       const XExposeEvent& x = e->xexpose;
                       return e->type == Expose && x.window == b.window && x.x == b.area.x && x.y == b.area.y &&
                              x.width == b.area.width && x.height == b.area.height;
                   },
                   reinterpret_cast<XPointer>(&box)) == True;
    }

    // The next event that is no request to the window manager, waiting at most until the
    // deadline (and at most 100 ms, so that a program that ended is noticed); false when none
    // came. Requests are passed on as they come.
    bool next_event(XEvent& event, Clock::time_point deadline) {
        while (true) {
            if (XPending(display_) == 0) {
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                poll(&fd, 1, static_cast<int>(std::clamp<long long>(left, 0, 100)));
                if (XPending(display_) == 0) {
                    return false;
                }
            }
            XNextEvent(display_, &event);
            if (!pass_on(event)) {
                return true;
            }
        }
    }

    // Carries out a request that the window manager was given; false for any other event.
    bool pass_on(const XEvent& event) {
        switch (event.type) {
        case MapRequest:
            watch_if_ours(event.xmaprequest.window);
            XMapWindow(display_, event.xmaprequest.window);
            break;
        case ConfigureRequest: {
            const XConfigureRequestEvent& r = event.xconfigurerequest;
            XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
            XConfigureWindow(display_, r.window, static_cast<unsigned>(r.value_mask), &changes);
            break;
        }
        case CirculateRequest:
            if (event.xcirculaterequest.place == PlaceOnTop) {
                XRaiseWindow(display_, event.xcirculaterequest.window);
            } else {
                XLowerWindow(display_, event.xcirculaterequest.window);
            }
            break;
        default: return false;
        }
        XFlush(display_);
        return true;
    }

    // Before the program's window is shown: its damage and its exposures are watched.
    void watch_if_ours(Window window) {
        if (pid_ == 0 || window_ != None || pid_of(window) != static_cast<unsigned long>(pid_)) {
            return;
        }
        if (!window_class_.empty() && class_of(window) != window_class_) {
            return;
        }
        window_ = window;
        XSelectInput(display_, window, ExposureMask);
        damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
    }

    static bool exited(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

    static bool ended_within(pid_t pid, Clock::duration timeout) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!exited(pid)) {
            if (Clock::now() >= deadline) {
                return false;
            }
            usleep(1000);
        }
        return true;
    }

    void ask_to_close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_atom_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(delete_atom_);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    unsigned long pid_of(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        unsigned long pid = 0;
        if (XGetWindowProperty(display_, window, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            type == XA_CARDINAL && format == 32 && count == 1) {
            pid = *reinterpret_cast<unsigned long*>(data);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return pid;
    }

    std::string class_of(Window window) {
        XClassHint hint{};
        if (XGetClassHint(display_, window, &hint) == 0) {
            return {};
        }
        std::string name = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
        return name;
    }

    // A program's windows go when the server sees its connection close.
    void wait_destroyed(Window window) {
        const Clock::time_point deadline = Clock::now() + GONE_TIMEOUT;
        XEvent event;
        while (Clock::now() < deadline) {
            if (next_event(event, deadline) && event.type == DestroyNotify && event.xdestroywindow.window == window) {
                return;
            }
        }
        std::fprintf(stderr, "the window of an ended program stayed\n");
    }

    Display* display_;
    Window root_;
    int damage_notify_ = 0;
    Atom pid_atom_;
    Atom protocols_atom_;
    Atom delete_atom_;
    pid_t pid_ = 0;
    std::string window_class_;
    Window window_ = None;
    Damage damage_ = None;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: %s RUNS [--class CLASS] [--before COMMAND] REFERENCE... -- PROGRAM [ARGS...]\n";
    if (argc < 2) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Start program;
    int next = 2;
    for (; next + 1 < argc && argv[next][0] == '-' && argv[next][1] == '-' && argv[next][2] != 0; next += 2) {
        if (std::strcmp(argv[next], "--class") == 0) {
            program.window_class = argv[next + 1];
        } else if (std::strcmp(argv[next], "--before") == 0) {
            program.before = argv[next + 1];
        } else {
            break;
        }
    }
    std::vector<Start> references;
    for (; next < argc && std::strcmp(argv[next], "--") != 0; ++next) {
        references.push_back({{argv[next]}, {}, {}});
    }
    if (references.empty() || next + 1 >= argc) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    program.command.assign(argv + next + 1, argv + argc);
    Display* display = XOpenDisplay(nullptr);
    int damage_event = 0;
    int damage_error = 0;
    if (runs < 1 || display == nullptr || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "%s\n",
                     runs < 1             ? "RUNS must be at least 1"
                     : display == nullptr ? "cannot open the X display"
                                          : "the X server has no DAMAGE extension");
        return 2;
    }
    Watcher watcher(display, damage_event);
    if (!watcher.ok()) {
        std::fprintf(stderr, "another window manager runs on the display\n");
        return 2;
    }
    // One start of each first, not counted: it brings the files into the cache.
    for (const Start& reference : references) {
        if (!watcher.start_to_frame(reference)) {
            return 1;
        }
    }
    if (!watcher.start_to_frame(program)) {
        return 1;
    }
    std::vector<std::vector<double>> reference_ms(references.size());
    std::vector<double> program_ms;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t r = 0; r < references.size(); ++r) {
            const auto ms = watcher.start_to_frame(references[r]);
            if (!ms) {
                return 1;
            }
            reference_ms[r].push_back(*ms);
        }
        const auto ms = watcher.start_to_frame(program);
        if (!ms) {
            return 1;
        }
        program_ms.push_back(*ms);
    }
    const double ours = median(program_ms);
    const std::string our_name = name_of(program.command[0]);
    std::printf("cold start, spawn to first frame (first own damage), %d interleaved runs each (medians)\n", runs);
    for (std::size_t r = 0; r < references.size(); ++r) {
        std::printf("  %-14s %8.2f ms\n", name_of(references[r].command[0]).c_str(), median(reference_ms[r]));
    }
    std::printf("  %-14s %8.2f ms\n", our_name.c_str(), ours);
    for (std::size_t r = 0; r < references.size(); ++r) {
        const std::string ref_name = name_of(references[r].command[0]);
        std::printf("%s / %s = %.2f (under 1 means %s shows its frame sooner)\n", our_name.c_str(), ref_name.c_str(),
                    ours / median(reference_ms[r]), our_name.c_str());
    }
    XCloseDisplay(display);
    return 0;
}
