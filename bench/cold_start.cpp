// Measures how long a program takes from its spawn to the first MapNotify of a top-level
// window of its own (told by _NET_WM_PID), interleaved run by run with a reference program,
// and prints both medians and their ratio. Once it has mapped, each program is asked to close
// its window as a window manager asks (WM_DELETE_WINDOW), so that it ends as it normally does
// and the next start finds what a normal start finds (a killed one would leave its named mutexes
// abandoned); one that does not end soon is killed. The next run waits until its windows are
// gone.
//
//   cold_start_bench RUNS REFERENCE -- PROGRAM [ARGS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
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

constexpr auto MAP_TIMEOUT = std::chrono::seconds(30);
constexpr auto CLOSE_TIMEOUT = std::chrono::seconds(5);
constexpr auto GONE_TIMEOUT = std::chrono::seconds(5);

class Watcher {
public:
    explicit Watcher(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        XSelectInput(display_, root_, SubstructureNotifyMask);
        pid_atom_ = XInternAtom(display_, "_NET_WM_PID", False);
        protocols_atom_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        delete_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSync(display_, False);
    }

    // Milliseconds from the spawn to the first map of the program's window; none when it failed.
    std::optional<double> start_to_map(const std::vector<std::string>& command) {
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        const Clock::time_point start = Clock::now();
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", argv[0]);
            return std::nullopt;
        }
        std::optional<double> elapsed;
        Window window = None;
        const Clock::time_point deadline = start + MAP_TIMEOUT;
        while (window == None && Clock::now() < deadline) {
            XEvent event;
            if (!next_event(event, deadline)) {
                if (exited(pid)) {
                    std::fprintf(stderr, "%s ended without mapping a window\n", argv[0]);
                    return std::nullopt;
                }
                continue;
            }
            if (event.type == MapNotify && event.xmap.event == root_) {
                const Clock::time_point mapped = Clock::now();
                if (pid_of(event.xmap.window) == static_cast<unsigned long>(pid)) {
                    window = event.xmap.window;
                    elapsed = std::chrono::duration<double, std::milli>(mapped - start).count();
                }
            }
        }
        if (window == None) {
            std::fprintf(stderr, "%s mapped no window in time\n", argv[0]);
        }
        if (window != None) {
            ask_to_close(window);
        }
        if (!ended_within(pid, CLOSE_TIMEOUT)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (window != None) {
            wait_destroyed(window);
        }
        return elapsed;
    }

private:
    // The next event, waiting at most until the deadline (and at most 100 ms, so that a program
    // that ended is noticed); false when none came.
    bool next_event(XEvent& event, Clock::time_point deadline) {
        if (XPending(display_) == 0) {
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            poll(&fd, 1, static_cast<int>(std::clamp<long long>(left, 0, 100)));
            if (XPending(display_) == 0) {
                return false;
            }
        }
        XNextEvent(display_, &event);
        return true;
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

    // A killed client's windows go when the server sees its connection close.
    void wait_destroyed(Window window) {
        const Clock::time_point deadline = Clock::now() + GONE_TIMEOUT;
        XEvent event;
        while (Clock::now() < deadline) {
            if (next_event(event, deadline) && event.type == DestroyNotify && event.xdestroywindow.window == window) {
                return;
            }
        }
        std::fprintf(stderr, "a window of a killed program stayed\n");
    }

    Display* display_;
    Window root_;
    Atom pid_atom_;
    Atom protocols_atom_;
    Atom delete_atom_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: %s RUNS REFERENCE -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::vector<std::string> reference{argv[2]};
    const std::vector<std::string> program(argv + 4, argv + argc);
    Display* display = XOpenDisplay(nullptr);
    if (runs < 1 || display == nullptr) {
        std::fprintf(stderr, "%s\n", display == nullptr ? "cannot open the X display" : "RUNS must be at least 1");
        return 2;
    }
    Watcher watcher(display);
    // One start of each first, not counted: it brings the files into the cache.
    if (!watcher.start_to_map(reference) || !watcher.start_to_map(program)) {
        return 1;
    }
    std::vector<double> reference_ms;
    std::vector<double> program_ms;
    for (int run = 0; run < runs; ++run) {
        const auto a = watcher.start_to_map(reference);
        const auto b = watcher.start_to_map(program);
        if (!a || !b) {
            return 1;
        }
        reference_ms.push_back(*a);
        program_ms.push_back(*b);
    }
    const double ref = median(reference_ms);
    const double ours = median(program_ms);
    const std::string ref_name = name_of(reference[0]);
    const std::string our_name = name_of(program[0]);
    std::printf("cold start, spawn to first MapNotify, %d interleaved runs each (medians)\n", runs);
    std::printf("  %-12s %8.2f ms\n  %-12s %8.2f ms\n", ref_name.c_str(), ref, our_name.c_str(), ours);
    std::printf("%s / %s = %.2f (under 1 means %s maps sooner)\n", our_name.c_str(), ref_name.c_str(), ours / ref,
                our_name.c_str());
    XCloseDisplay(display);
    return 0;
}
