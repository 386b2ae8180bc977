// Putting 5-6-5 pixels into windows and reading them back: MIT-SHM images where the server
// offers them, XPutImage otherwise, converted to the visual's channel masks.
#include "platform/window/wm_state.h"
#include "platform/window/x11_backend.h"
#include "platform/window/x11_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>

namespace wm::x11 {

namespace {

Display* dpy() { return static_cast<Display*>(display()); }

struct Channel {
    unsigned long mask;
    int shift;  // of the mask's lowest bit
    int bits;
};

// Finds where a channel lies in a pixel: mask 0x07E0 gives shift 5 and 6 bits. An empty mask must
// return early, because the first loop would find no set bit to stop at.
Channel channel(unsigned long mask) {
    Channel c{mask, 0, 0};
    if (!mask)
        return c;
    while (!((mask >> c.shift) & 1))
        ++c.shift;
    while ((mask >> (c.shift + c.bits)) & 1)
        ++c.bits;
    return c;
}

// Widens (repeating the top bits into the new low bits, so that full intensity stays full) or
// narrows a channel value to the channel of the visual.
unsigned long scale_to(unsigned value, int from_bits, const Channel& c) {
    unsigned long v = value;
    // Widening 5 bits to 8 has 3 extra: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    // Narrowing drops the low bits, so 63 in 6 bits becomes 31 in 5.
    if (c.bits >= from_bits) {
        int extra = c.bits - from_bits;
        v = (v << extra) | (extra ? v >> std::max(0, from_bits - extra) : 0);
    } else {
        v >>= from_bits - c.bits;
    }
    return (v << c.shift) & c.mask;
}

// Undoes scale_to() by keeping the top bits: 132 in 8 bits gives 16 in 5 again. Pixels put on a
// visual with 8-bit channels therefore read back with the values they had.
unsigned scale_from(unsigned long pixel, const Channel& c, int to_bits) {
    unsigned v = static_cast<unsigned>((pixel & c.mask) >> c.shift);
    return c.bits >= to_bits ? v >> (c.bits - to_bits) : v << (to_bits - c.bits);
}

struct Format {
    Channel r, g, b;
    bool is_565;
};

Format format_of(Visual* v, int depth) {
    Format f{channel(v->red_mask), channel(v->green_mask), channel(v->blue_mask), false};
    f.is_565 = depth == 16 && v->red_mask == 0xF800 && v->green_mask == 0x07E0 && v->blue_mask == 0x001F;
    return f;
}

std::uint16_t to_565(unsigned long pixel, const Format& f) {
    return f.is_565 ? static_cast<std::uint16_t>(pixel)
                    : static_cast<std::uint16_t>((scale_from(pixel, f.r, 5) << 11) | (scale_from(pixel, f.g, 6) << 5) |
                                                 scale_from(pixel, f.b, 5));
}

// Row y of the image as 5-6-5 pixels. Images of 16 or 32 bits a pixel in the host's byte order
// (a local server's) are read where they lie: XGetPixel for each of a screen's pixels took
// milliseconds.
void read_row(const XImage* img, const Format& f, int y, int width, std::uint16_t* out) {
    const char* row = img->data + static_cast<std::ptrdiff_t>(y) * img->bytes_per_line;
    const int host_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    const bool native = img->byte_order == host_order;
    if (native && img->bits_per_pixel == 16 && f.is_565) {
        std::memcpy(out, row, static_cast<std::size_t>(width) * 2);
        return;
    }
    if (native && img->bits_per_pixel == 32) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
            out[x] = to_565(pixel, f);
        }
        return;
    }
    for (int x = 0; x < width; ++x)
        out[x] = to_565(XGetPixel(const_cast<XImage*>(img), x, y), f);
}

void fill_image(XImage* img, const Format& f, const std::uint16_t* pixels, int width, int height, int pitch_bytes) {
    for (int y = 0; y < height; ++y) {
        // The source pitch is in bytes and may be more than width * 2, so rows are stepped in
        // bytes. The image has its own row length, which need not be the same.
        const auto* row = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const unsigned char*>(pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * pitch_bytes);
        char* out = img->data + static_cast<std::ptrdiff_t>(y) * img->bytes_per_line;
        if (f.is_565 && img->bits_per_pixel == 16) {
            std::memcpy(out, row, static_cast<std::size_t>(width) * 2);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            unsigned p = row[x];
            unsigned long v =
                scale_to((p >> 11) & 0x1F, 5, f.r) | scale_to((p >> 5) & 0x3F, 6, f.g) | scale_to(p & 0x1F, 5, f.b);
            // Whole 32-bit pixels are stored directly, which spares a call for each one; XPutPixel
            // handles the other layouts.
            if (img->bits_per_pixel == 32)
                reinterpret_cast<std::uint32_t*>(out)[x] = static_cast<std::uint32_t>(v);
            else
                XPutPixel(img, x, y, v);
        }
    }
}

struct ShmImage {
    XImage* image = nullptr;
    XShmSegmentInfo info{};
};

std::map<HWND, ShmImage>& shm_images() {
    static std::map<HWND, ShmImage> m;
    return m;
}

// The server lets go first, then the image structure is freed, and the mapping goes last.
// XDestroyImage does not free the pixels of a shared image, hence the separate shmdt. An entry
// without an image is left alone.
void free_shm(ShmImage& s) {
    if (!s.image)
        return;
    XShmDetach(dpy(), &s.info);
    XDestroyImage(s.image);
    shmdt(s.info.shmaddr);
    s.image = nullptr;
}

// A shared-memory image of at least the size for the window, kept between presents.
XImage* shm_image(HWND target, Visual* visual, int depth, int width, int height) {
    // -1 means not asked yet, 0 no and 1 yes. A failure below sets it to 0, and later presents use
    // plain images without trying again.
    static int has_shm = -1;
    if (has_shm < 0)
        has_shm = XShmQueryExtension(dpy()) ? 1 : 0;
    if (!has_shm)
        return nullptr;
    ShmImage& s = shm_images()[target];
    // A larger image is reused, since the caller puts just the part it filled. One of 240 by 320
    // serves 100 by 50, but a request for 320 by 240 replaces it because the width is too small.
    if (s.image && s.image->width >= width && s.image->height >= height)
        return s.image;
    free_shm(s);
    XImage* img = XShmCreateImage(dpy(), visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &s.info,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!img)
        return nullptr;
    // The size comes from bytes_per_line, which Xlib works out with its padding, and not from the
    // width.
    s.info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(img->bytes_per_line) * static_cast<std::size_t>(height),
                          IPC_CREAT | 0600);
    if (s.info.shmid < 0) {
        XDestroyImage(img);
        has_shm = 0;
        return nullptr;
    }
    s.info.shmaddr = img->data = static_cast<char*>(shmat(s.info.shmid, nullptr, 0));
    s.info.readOnly = False;
    // A server that cannot attach the segment reports it as an X error and not through a return
    // value, so the answer has to be trapped.
    trap_errors();
    XShmAttach(dpy(), &s.info);
    bool attached = trapped_ok();
    // Marks the segment for removal once both sides have had their chance to attach. It lives on
    // until the last of them detaches, so it does not outlast the process, even after a crash.
    shmctl(s.info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        XDestroyImage(img);
        shmdt(s.info.shmaddr);
        has_shm = 0;  // a remote server: plain images from now on
        return nullptr;
    }
    // Set at the very end, so that free_shm() skips an entry whose setup failed.
    s.image = img;
    return img;
}

// The drawable's pixels from (dx, dy) read by the server into a shared image of exactly width x
// height, rather than sent down the connection; null where no such image can be had (a remote
// server, a drawable of another depth, an image kept at another size), and XGetImage serves.
XImage* shm_snapshot(HWND target, int dx, int dy, int width, int height) {
    Display* d = dpy();
    const int screen = DefaultScreen(d);
    XImage* img = shm_image(target, DefaultVisual(d, screen), DefaultDepth(d, screen), width, height);
    if (!img || img->width != width || img->height != height)
        return nullptr;
    trap_errors();
    const Bool read = XShmGetImage(d, target, img, dx, dy, AllPlanes);
    return trapped_ok() && read ? img : nullptr;
}

// The X window that shows a window and the window's offset in it.
bool x_target(HWND hwnd, HWND& target, int& dx, int& dy) {
    dx = dy = 0;
    wm::Window* w = find_window(hwnd);
    // Climbs through child windows that have no X window of their own and adds up their positions.
    // A child at (10, 20) inside another at (5, 30) of a native window gives the offset (15, 50).
    // The native window's own position is not added, as drawing is relative to it.
    while (w && !w->native && (w->style & WS_CHILD)) {
        dx += w->rect.left;
        dy += w->rect.top;
        w = find_window(w->parent);
    }
    if (!w || !w->native)
        return false;
    target = w->hwnd;
    return true;
}

}  // namespace

void forget_presented(HWND hwnd) {
    auto it = shm_images().find(hwnd);
    if (it == shm_images().end())
        return;
    free_shm(it->second);
    shm_images().erase(it);
}

}  // namespace wm::x11

using namespace wm;
using namespace wm::x11;

void window_present_565(HWND window, const std::uint16_t* pixels, int width, int height, int pitch_bytes, int x,
                        int y) {
    // A pitch shorter than a row is refused, because fill_image() reads width * 2 bytes from each
    // row.
    if (!pixels || width <= 0 || height <= 0 || pitch_bytes < width * 2)
        return;
    auto l = lock();
    if (!available())
        return;
    HWND target = 0;
    int dx = 0, dy = 0;
    if (!x_target(window, target, dx, dy))
        return;
    Display* d = dpy();
    int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    int depth = DefaultDepth(d, screen);
    Format f = format_of(visual, depth);
    // A graphics context works for any drawable of the same screen and depth, so one made for the
    // root window is kept for all presents.
    static GC gc = XCreateGC(d, RootWindow(d, screen), 0, nullptr);
    // The X window may be gone on the server by now. Xlib's default error handler would end the
    // process, so errors are trapped from here to trapped_ok().
    trap_errors();
    if (XImage* shared = shm_image(target, visual, depth, width, height)) {
        fill_image(shared, f, pixels, width, height, pitch_bytes);
        XShmPutImage(d, target, gc, shared, 0, 0, x + dx, y + dy, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), False);
    } else {
        XImage* img = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (img) {
            // Must come from malloc, because XDestroyImage frees the data together with the image.
            img->data = static_cast<char*>(
                std::malloc(static_cast<std::size_t>(img->bytes_per_line) * static_cast<std::size_t>(height)));
            if (img->data) {
                fill_image(img, f, pixels, width, height, pitch_bytes);
                XPutImage(d, target, gc, img, 0, 0, x + dx, y + dy, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
            }
            XDestroyImage(img);
        }
    }
    trapped_ok();  // also waits until the server has read the shared image
}

bool window_is_mapped(HWND window) {
    auto l = lock();
    wm::Window* w = find_window(window);
    if (!w)
        return false;
    bool mapped = true;
    // Walks up through the parents: a single hidden or minimized one makes the answer false. The
    // walk ends at the first window with an X window, whose mapped flag has the last word. Without
    // such a window the visible flags alone decide.
    for (wm::Window* cur = w; cur; cur = (cur->style & WS_CHILD) ? find_window(cur->parent) : nullptr) {
        mapped = mapped && cur->visible && !cur->minimized;
        if (cur->native)
            return mapped && cur->mapped;
    }
    return mapped;
}

bool window_snapshot_565(HWND window, std::uint16_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0)
        return false;
    auto l = lock();
    if (!available())
        return false;
    HWND target = 0;
    int dx = 0, dy = 0;
    bool ours = true;
    if (window == 0) {
        target = static_cast<HWND>(root_window());
        ours = false;
    } else if (!x_target(window, target, dx, dy) && !find_window(window)) {
        target = window;  // another process's window
        ours = false;
    }
    if (!target)
        return false;
    Display* d = dpy();
    XImage* shared = shm_snapshot(target, dx, dy, width, height);
    XImage* img = shared;
    if (!shared) {
        trap_errors();
        img = XGetImage(d, target, dx, dy, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                        ZPixmap);
        if (!trapped_ok() || !img) {
            if (img)
                XDestroyImage(img);
            return false;
        }
    }
    Visual* visual = DefaultVisual(d, DefaultScreen(d));
    const Format f = format_of(visual, img->depth);
    for (int y = 0; y < height; ++y)
        read_row(img, f, y, width, pixels + static_cast<std::ptrdiff_t>(y) * width);
    if (!shared)
        XDestroyImage(img);
    else if (!ours)
        forget_presented(target);  // only our own windows keep a shared image, for presenting
    return true;
}
