/*
 * Draws rectangles, lines and text straight into X windows through one shared graphics context,
 * whose foreground persists between calls, so each drawing function sets its colour before its
 * request.
 */
#include "platform/window/x11_drawing.h"

#include "platform/window/x11_connection.h"

#include <X11/Xlib.h>

#include <vector>

namespace wm::x11 {

namespace {

Display* dpy() { return static_cast<Display*>(display()); }

GC gc() {
    // Created on first use against the root window, so it fits only drawables of the root's screen
    // and depth.
    static GC g = XCreateGC(dpy(), root_window(), 0, nullptr);
    return g;
}

XFontStruct* font() {
    // The lookup runs once; if both names fail, the null is kept as well.
    static XFontStruct* f = [] {
        XFontStruct* loaded = XLoadQueryFont(dpy(), "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1");
        return loaded ? loaded : XLoadQueryFont(dpy(), "fixed");
    }();
    return f;
}

void set_color(bool white) {
    int screen = DefaultScreen(dpy());
    XSetForeground(dpy(), gc(), white ? WhitePixel(dpy(), screen) : BlackPixel(dpy(), screen));
}

}  // namespace

bool font_metrics(FontMetrics& m) {
    XFontStruct* f = font();
    if (!f)
        return false;
    m = FontMetrics{f->max_bounds.width > 0 ? f->max_bounds.width : 1, f->ascent, f->descent};
    return true;
}

void fill_rect(HWND hwnd, const RECT& r, bool white) {
    set_color(white);
    XFillRectangle(dpy(), hwnd, gc(), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                   static_cast<unsigned>(r.bottom - r.top));
}

void frame_rect(HWND hwnd, const RECT& r) {
    set_color(false);
    // X outlines cover one pixel more than the given size: left 10 and right 20 pass width 9 and
    // paint columns 10 to 19.
    XDrawRectangle(dpy(), hwnd, gc(), r.left, r.top, static_cast<unsigned>(r.right - r.left - 1),
                   static_cast<unsigned>(r.bottom - r.top - 1));
}

void draw_text(HWND hwnd, int x, int baseline, const std::u16string& text) {
    XFontStruct* f = font();
    if (!f || text.empty())
        return;
    set_color(false);
    XSetFont(dpy(), gc(), f->fid);
    std::vector<XChar2b> chars;
    // High byte first: U+20AC becomes 0x20, 0xAC. A surrogate pair goes out as two characters.
    for (char16_t ch : text)
        chars.push_back(XChar2b{static_cast<unsigned char>(ch >> 8), static_cast<unsigned char>(ch & 0xFF)});
    XDrawString16(dpy(), hwnd, gc(), x, baseline, chars.data(), static_cast<int>(chars.size()));
}

void draw_line(HWND hwnd, int x0, int y0, int x1, int y1) {
    set_color(false);
    XDrawLine(dpy(), hwnd, gc(), x0, y0, x1, y1);
}

}  // namespace wm::x11
