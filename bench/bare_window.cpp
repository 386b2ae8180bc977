// The reference of the cold-start benchmark: the least a program can do to show a 480 x 640
// frame (open the display, create, name with its pid, map, and on its first exposure put one
// whole-window image); then it ends when its window is asked to close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr int W = 480;
constexpr int H = 640;

// One frame, as a program that renders into its own buffer hands it over.
void draw_frame(Display* display, Window window) {
    const int screen = DefaultScreen(display);
    XImage* image =
        XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                     ZPixmap, 0, nullptr, W, H, 32, 0);
    if (image == nullptr) {
        return;
    }
    image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * H, 1));
    if (image->data != nullptr) {
        XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, W, H);
        XFlush(display);
    }
    XDestroyImage(image);
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, W, H, 0, 0, BlackPixel(display, 0));
    XSelectInput(display, window, ExposureMask);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window);
    XFlush(display);
    // Only after the map: taking part in the close protocol is not part of showing the window.
    Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &close, 1);
    bool drawn = false;
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == Expose && !drawn) {
            draw_frame(display, window);
            drawn = true;
        }
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == close) {
            XCloseDisplay(display);
            return 0;
        }
    }
}
