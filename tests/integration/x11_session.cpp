/*
 * Talks to the X server over a Xlib connection held as an untyped pointer, so that the header
 * needs no Xlib types. Apart from the destructor, the session's methods use that connection
 * unchecked, so ok() has to hold before they are called. Tests find a window by class, then pass
 * its id back in to read pixels, send input or post messages; requests that must take effect at
 * once end in XSync. A separate lock, a folder in the temporary directory, keeps test processes on
 * one display from disturbing each other.
 */
#include "x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// Shifts the masked field down to bit 0 and scales it to 0..255, so that visuals of different
// depths compare alike. With mask 0xF800 the shift is 11 and max is 31, so a field of 16 gives 16
// * 255 / 31 = 131. An empty mask has to leave early, as the loop would find no set bit to stop
// at.
int channel(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// The programs under test take their windows away while the session lists or reads them: a
// window gone in between is no failure, every other error goes to the handler before.
XErrorHandler g_next_handler = nullptr;

// Xlib ignores the returned value; the call that hit the missing window reports failure through
// its own result, which the callers check where they need the answer.
int skip_gone_windows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow)
        return 0;
    return g_next_handler != nullptr ? g_next_handler(display, error) : 0;
}

}  // namespace

// Compares each pixel with the first. An empty vector gives false without touching pixels[0],
// since the predicate is then never run.
bool drawn(const std::vector<X11Session::Rgb>& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [&](const X11Session::Rgb& p) {
        return p.r != pixels[0].r || p.g != pixels[0].g || p.b != pixels[0].b;
    });
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

X11Session::X11Session() {
    display_ = XOpenDisplay(nullptr);
    XErrorHandler previous = XSetErrorHandler(skip_gone_windows);
    // The handler is process-wide, so a second session gets this very function back as the
    // previous one. Storing it would make it call itself without end on the next error.
    if (previous != skip_gone_windows)
        g_next_handler = previous;
}

X11Session::~X11Session() {
    if (display_)
        XCloseDisplay(dpy(display_));
}

std::vector<unsigned long> X11Session::windows_of_class(const std::string& class_name) {
    std::vector<unsigned long> found;
    Display* d = dpy(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return found;
    // Only direct children of the root are looked at; windows nested deeper are not found.
    for (unsigned int i = 0; i < count; ++i) {
        XClassHint hint{};
        if (!XGetClassHint(d, children[i], &hint))
            continue;
        // Either half of WM_CLASS may match, and the comparison must come before both strings are
        // freed.
        const bool match =
            (hint.res_class && class_name == hint.res_class) || (hint.res_name && class_name == hint.res_name);
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        if (match)
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

unsigned long X11Session::wait_for_window(const std::string& class_name, int timeout_ms) {
    unsigned long window = 0;
    wait_until(
        [&] {
            for (unsigned long w : windows_of_class(class_name)) {
                XWindowAttributes attributes{};
                // A window can exist before it is mapped, so only a viewable one counts; until
                // then the search is repeated from the start on each poll.
                if (XGetWindowAttributes(dpy(display_), w, &attributes) && attributes.map_state == IsViewable) {
                    window = w;
                    return true;
                }
            }
            return false;
        },
        timeout_ms);
    return window;
}

std::string X11Session::title(unsigned long window) {
    Display* d = dpy(display_);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    const Atom utf8_name = XInternAtom(d, "_NET_WM_NAME", False);
    // The length counts 32-bit units, so at most 4096 bytes of the title are read. A missing or
    // empty property falls through to the older WM_NAME.
    if (XGetWindowProperty(d, window, utf8_name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!text.empty())
            return text;
    }
    char* name = nullptr;
    if (XFetchName(d, window, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

std::vector<X11Session::Rgb> X11Session::read_pixels(unsigned long window, int& width, int& height) {
    std::vector<Rgb> pixels;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy(display_), window, &attributes))
        return pixels;
    // The size is written only once the attributes are known; if that query fails, the caller's
    // values stay as they were.
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(dpy(display_), window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels.push_back(
                {channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)});
        }
    XDestroyImage(image);
    return pixels;
}

void X11Session::raise(unsigned long window) {
    XRaiseWindow(dpy(display_), window);
    XSync(dpy(display_), False);
}

void X11Session::click(unsigned long window, int x, int y) {
    Display* d = dpy(display_);
    raise(window);
    Window child = 0;
    int root_x = 0, root_y = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
    // Button events carry no position, so the pointer has to be moved first.
    XTestFakeMotionEvent(d, DefaultScreen(d), root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    // Sends the press out before the pause; left in the buffer, it would reach the server together
    // with the release.
    XSync(d, False);
    sleep_ms(30);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

void X11Session::key(unsigned long keysym) {
    Display* d = dpy(display_);
    // Only the key itself is pressed, without modifiers, so a keysym that needs Shift yields the
    // key's unshifted symbol.
    const KeyCode code = XKeysymToKeycode(d, keysym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XSync(d, False);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

void X11Session::focus(unsigned long window) {
    raise(window);
    XSetInputFocus(dpy(display_), window, RevertToParent, CurrentTime);
    XSync(dpy(display_), False);
}

void X11Session::request_close(unsigned long window) {
    send_client_message(window, "WM_PROTOCOLS", 32,
                        {static_cast<long>(atom("WM_DELETE_WINDOW")), CurrentTime, 0, 0, 0});
}

unsigned long X11Session::atom(const std::string& name) { return XInternAtom(dpy(display_), name.c_str(), False); }

void X11Session::send_client_message(unsigned long window, const std::string& type, int format, const long (&data)[5]) {
    Display* d = dpy(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(type);
    event.xclient.format = format;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d, window, False, NoEventMask, &event);
    XSync(d, False);
}

void X11Session::set_property(unsigned long window, const std::string& name, const std::string& type,
                              const std::vector<unsigned char>& bytes) {
    XChangeProperty(dpy(display_), window, atom(name), atom(type), 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
    XSync(dpy(display_), False);
}

unsigned long X11Session::create_window() {
    Display* d = dpy(display_);
    return XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
}

int X11Session::pid_of(unsigned long window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int pid = 0;
    if (XGetWindowProperty(dpy(display_), window, atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        // Xlib hands back 32-bit items as an array of long, even where long has 64 bits, hence the
        // cast.
        if (format == 32 && count == 1)
            pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

void X11Session::sync() { XSync(dpy(display_), False); }

// Blocks until the turn is free, with no time-out. The display is part of the name, so ":1" gives
// "orv-screen-turn-_1" and different displays do not wait for each other.
ScreenTurn::ScreenTurn() {
    const char* display = std::getenv("DISPLAY");
    std::string name = std::string("orv-screen-turn-") + (display ? display : "none");
    for (char& c : name)
        if (c == ':' || c == '/')
            c = '_';
    path_ = (std::filesystem::temp_directory_path() / name).string();
    // Creating a folder is atomic: whoever creates it holds the turn. A turn older than two
    // minutes belongs to a test that died.
    for (;;) {
        std::error_code error;
        if (std::filesystem::create_directory(path_, error))
            return;
        // If the holder removes the folder just now, this sets the error and the loop simply tries
        // again. The time is not renewed while a turn is held, so a turn must stay under two
        // minutes.
        const auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(path_, error);
        if (!error && age > std::chrono::minutes(2))
            std::filesystem::remove(path_, error);
        sleep_ms(50);
    }
}

ScreenTurn::~ScreenTurn() {
    std::error_code error;
    // The error overload keeps the destructor from throwing if the folder is already gone.
    std::filesystem::remove(path_, error);
}
