#include "bench/frame_watcher.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

constexpr auto FRAME_TIMEOUT = std::chrono::seconds(30);
constexpr auto CLOSE_TIMEOUT = std::chrono::seconds(5);
constexpr auto GONE_TIMEOUT = std::chrono::seconds(5);

// Windows of programs that end while the watcher still speaks of them are no failure; a refused
// selection (another window manager runs) is noted.
bool access_refused = false;
int note_errors(Display*, XErrorEvent* error) {
    access_refused = access_refused || error->error_code == BadAccess;
    return 0;
}

}  // namespace

FrameWatcher::FrameWatcher(Display* display, int damage_event) : display_(display), root_(DefaultRootWindow(display)) {
    damage_notify_ = damage_event + XDamageNotify;
    XSetErrorHandler(note_errors);
    XSelectInput(display_, root_, SubstructureNotifyMask | SubstructureRedirectMask);
    pid_atom_ = XInternAtom(display_, "_NET_WM_PID", False);
    protocols_atom_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    delete_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSync(display_, False);
}

FrameWatcher::~FrameWatcher() { XCloseDisplay(display_); }

bool FrameWatcher::ok() const { return !access_refused; }

std::optional<double> FrameWatcher::start(const Start& start) {
    if (!start.before.empty() && std::system(start.before.c_str()) != 0) {
        std::fprintf(stderr, "the command before the start failed: %s\n", start.before.c_str());
        return std::nullopt;
    }
    std::vector<char*> argv;
    for (const std::string& word : start.command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    name_ = argv[0];
    window_class_ = start.window_class;
    window_ = None;
    reaped_ = false;
    pid_t pid = 0;
    const Clock::time_point started = Clock::now();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return std::nullopt;
    }
    pid_ = pid;
    const std::optional<double> elapsed = frame_after(started);
    if (!elapsed) {
        stop();
    }
    return elapsed;
}

std::optional<double> FrameWatcher::frame_after(Clock::time_point since) {
    const std::optional<Clock::time_point> drawn = own_damage(since + FRAME_TIMEOUT);
    if (!drawn) {
        std::fprintf(stderr, "%s %s\n", name_.c_str(), reaped_ ? "ended before its frame" : "showed no frame in time");
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(*drawn - since).count();
}

bool FrameWatcher::rest(Clock::duration quiet) {
    const Clock::time_point deadline = Clock::now() + FRAME_TIMEOUT;
    while (true) {
        const Clock::time_point quiet_end = Clock::now() + quiet;
        if (quiet_end > deadline) {
            std::fprintf(stderr, "%s did not come to rest\n", name_.c_str());
            return false;
        }
        if (!own_damage(quiet_end)) {
            if (reaped_) {
                std::fprintf(stderr, "%s ended\n", name_.c_str());
            }
            return !reaped_;
        }
    }
}

std::optional<XPoint> FrameWatcher::window_origin() {
    int x = 0;
    int y = 0;
    Window child = None;
    if (window_ == None || !XTranslateCoordinates(display_, window_, root_, 0, 0, &x, &y, &child)) {
        return std::nullopt;
    }
    return XPoint{static_cast<short>(x), static_cast<short>(y)};
}

void FrameWatcher::stop() {
    if (damage_ != None) {
        XDamageDestroy(display_, damage_);
        damage_ = None;
    }
    const Window window = window_;
    const pid_t pid = pid_;
    pid_ = 0;
    if (pid == 0) {
        return;
    }
    if (window != None) {
        ask_to_close(window);
    }
    if (!reaped_ && !ended_within(pid, CLOSE_TIMEOUT)) {
        std::fprintf(stderr, "%s did not end when asked to close; killed\n", name_.c_str());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (window != None) {
        wait_destroyed(window);
    }
}

std::optional<double> FrameWatcher::start_to_frame(const Start& start) {
    const std::optional<double> elapsed = this->start(start);
    stop();
    return elapsed;
}

std::optional<Clock::time_point> FrameWatcher::own_damage(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        XEvent event;
        if (!next_event(event, deadline)) {
            if (pid_ == 0 || exited(pid_)) {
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
            return drawn;
        }
    }
    return std::nullopt;
}

// Whether an Expose of the same box follows: the server sends it after its own paint, in the
// same request, so it is queued once the server has answered a round trip.
bool FrameWatcher::painted_by_server(const XRectangle& area) {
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

// The next event that is no request to the window manager, waiting at most until the deadline
// (and at most 100 ms, so that a program that ended is noticed); false when none came. Requests
// are passed on as they come.
bool FrameWatcher::next_event(XEvent& event, Clock::time_point deadline) {
    while (true) {
        if (XPending(display_) == 0) {
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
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
bool FrameWatcher::pass_on(const XEvent& event) {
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
void FrameWatcher::watch_if_ours(Window window) {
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

// Whether the program has ended; it is reaped then, once.
bool FrameWatcher::exited(pid_t pid) {
    reaped_ = reaped_ || waitpid(pid, nullptr, WNOHANG) == pid;
    return reaped_;
}

bool FrameWatcher::ended_within(pid_t pid, Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!exited(pid)) {
        if (Clock::now() >= deadline) {
            return false;
        }
        usleep(1000);
    }
    return true;
}

void FrameWatcher::ask_to_close(Window window) {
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

unsigned long FrameWatcher::pid_of(Window window) {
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

std::string FrameWatcher::class_of(Window window) {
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
void FrameWatcher::wait_destroyed(Window window) {
    const Clock::time_point deadline = Clock::now() + GONE_TIMEOUT;
    XEvent event;
    while (Clock::now() < deadline) {
        if (next_event(event, deadline) && event.type == DestroyNotify && event.xdestroywindow.window == window) {
            return;
        }
    }
    std::fprintf(stderr, "the window of an ended program stayed\n");
}

std::unique_ptr<FrameWatcher> open_frame_watcher() {
    Display* display = XOpenDisplay(nullptr);
    int damage_event = 0;
    int damage_error = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "%s\n",
                     display == nullptr ? "cannot open the X display" : "the X server has no DAMAGE extension");
        return nullptr;
    }
    auto watcher = std::make_unique<FrameWatcher>(display, damage_event);
    if (!watcher->ok()) {
        std::fprintf(stderr, "another window manager runs on the display\n");
        return nullptr;
    }
    return watcher;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
