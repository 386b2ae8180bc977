#include "framework/graphics/picture.h"

#include <algorithm>
#include <utility>

#include "foundation/archive.h"
#include "foundation/log.h"
#include "framework/graphics/bmp565.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"

// BitmapPicture

BitmapPicture::BitmapPicture(std::unique_ptr<Surface565> bitmap) : bitmap_(std::move(bitmap)) {}

BitmapPicture::~BitmapPicture() = default;

SharedBitmap::SharedBitmap(std::unique_ptr<Surface565> bitmap)
    : std::shared_ptr<BitmapPicture>(std::make_shared<BitmapPicture>(std::move(bitmap))) {}

Point BitmapPicture::size() const { return bitmap_ == nullptr ? Point{} : Point{bitmap_->width, bitmap_->height}; }

namespace {

// One axis of a nine-patch draw: where drawing starts and how many units each part takes.
struct AxisSplit {
    int start;
    int length;
    int head_start;
    int head;
    int middle;
    int stretch;  // middle units before the clip cuts
    int offset;   // into the middle stretch
    int tail_start;
    int tail;
};

AxisSplit split_axis(int pos, int size, int a0, int a1, int a2, int a3, int lo, int hi) {
    const int head_natural = a1 - a0;
    const int tail_natural = a3 - a2;
    AxisSplit s{};
    if (size > head_natural + tail_natural) {
        s.head = head_natural;
        s.tail = tail_natural;
        s.tail_start = a2;
    } else {
        // The head keeps its start and the tail its end; one unit remains for the middle.
        int h = size / 2;
        int t = (size - 1) / 2;
        if (h > head_natural) {
            t += h - head_natural;
            h = head_natural;
        }
        if (t > tail_natural) {
            h += t - tail_natural;
            t = tail_natural;
        }
        s.head = h;
        s.tail = t;
        s.tail_start = a3 - t;
    }
    s.middle = size - s.head - s.tail;
    s.stretch = s.middle;
    s.head_start = a0;
    s.start = pos;
    s.length = size;
    if (pos < lo) {
        const int k = lo - pos;
        s.start = lo;
        if (k < s.head) {
            s.head -= k;
            s.head_start += k;
            s.length = size - k;
        } else {
            s.length = size - s.head;
            const int k1 = k - s.head;
            s.head = 0;
            if (k1 < s.middle) {
                s.middle -= k1;
                s.offset = a2 > a1 ? k1 % (a2 - a1) : k1;
                s.length -= k1;
            } else {
                s.length -= s.middle;
                const int k2 = k1 - s.middle;
                s.middle = 0;
                if (k2 < s.tail) {
                    s.tail_start += k2;
                    s.tail -= k2;
                    s.length -= k2;
                } else {
                    s.tail = 0;
                    s.length = 0;
                }
            }
        }
    }
    if (s.start + s.length > hi) {
        const int over = s.start + s.length - hi;
        s.length -= over;
        if (over <= s.tail) {
            s.tail -= over;
        } else {
            const int r = over - s.tail;
            s.tail = 0;
            if (r <= s.middle) {
                s.middle -= r;
            } else {
                s.head -= r - s.middle;
                s.middle = 0;
            }
        }
    }
    return s;
}

// Whether the indices [first, first + count) read only bitmap pixels [0, limit).
bool reads_inside(int first, int count, int shift, int limit) {
    return count <= 0 || (first >= 0 && ((static_cast<std::int64_t>(first) + count - 1) >> shift) < limit);
}

// How many of count indices from first read bitmap pixels [0, limit), counted from the start.
int units_inside(int first, int count, int shift, int limit) {
    if (count <= 0 || first < 0) {
        return 0;
    }
    const std::int64_t end = static_cast<std::int64_t>(limit) << shift;
    return static_cast<int>(std::clamp<std::int64_t>(end - first, 0, count));
}

// What one axis may read: the head and the tail whole or not at all, and the first middle units
// drawn. A middle stretch that is not empty is repeated whole or not at all; an empty one reads
// on from a1 + offset, one index a unit, and is drawn as far as it stays inside the bitmap (so
// the 1 x 1 default picture shows its pixel, and a clip never changes what is drawn).
struct AxisReads {
    bool head;
    int middle;
    bool tail;
};

AxisReads check_axis(const AxisSplit& s, int a1, int a2, int shift, int limit) {
    int middle = s.middle;
    if (a2 > a1) {
        middle = reads_inside(a1, a2 - a1, shift, limit) ? s.middle : 0;
    } else if (s.middle > 0) {
        middle = units_inside(a1 + s.offset, s.middle, shift, limit);
    }
    return {reads_inside(s.head_start, s.head, shift, limit), middle, reads_inside(s.tail_start, s.tail, shift, limit)};
}

}  // namespace

void BitmapPicture::draw(RenderSurface& target, Point pos, Point size, Point p0, Point p1, Point p2, Point p3,
                         int shift, const BlendOp565& op) const {
    Surface565* dst = target.target;
    // Points out of order or far beyond any screen come from a broken skin: nothing is drawn,
    // and the arithmetic below cannot overflow.
    const auto ordered = [](int a0, int a1, int a2, int a3) { return a0 <= a1 && a1 <= a2 && a2 <= a3; };
    constexpr int FAR = 1 << 24;
    const auto near = [](Point p) { return p.x >= -FAR && p.x <= FAR && p.y >= -FAR && p.y <= FAR; };
    if (dst == nullptr || bitmap_ == nullptr || shift < 0 || shift > 16 || size.x <= 0 || size.y <= 0 || !near(pos) ||
        !near(size) || !near(p0) || !near(p3) || !ordered(p0.x, p1.x, p2.x, p3.x) || !ordered(p0.y, p1.y, p2.y, p3.y)) {
        return;
    }
    // The surface's clip, cut to its bitmap in case it was set by hand.
    const Point lo = point_max(point_max(target.clip_min, {0, 0}), pos);
    const Point hi = point_min(point_min(target.clip_max, {dst->width, dst->height}), pos + size);
    if (hi.x <= lo.x || hi.y <= lo.y) {
        return;
    }
    const AxisSplit xs = split_axis(pos.x, size.x, p0.x, p1.x, p2.x, p3.x, lo.x, hi.x);
    const AxisSplit ys = split_axis(pos.y, size.y, p0.y, p1.y, p2.y, p3.y, lo.y, hi.y);
    const AxisReads xr = check_axis(xs, p1.x, p2.x, shift, bitmap_->width);
    const AxisReads yr = check_axis(ys, p1.y, p2.y, shift, bitmap_->height);

    int r = ys.start;
    const auto draw_row = [&](int index) {
        const int y = index >> shift;
        std::uint16_t* d = dst->row(r++) + xs.start;
        const std::uint16_t* src = bitmap_->row(y);
        if (xr.head && xs.head > 0) {
            op.row_shifted(d, src, xs.head_start, xs.head, shift, y);
        }
        d += std::max(xs.head, 0);
        if (xr.middle > 0) {
            if (p2.x > p1.x) {
                op.row_wrapped(d, src, p1.x + xs.offset, xs.middle, shift, p1.x, p2.x, y);
            } else {
                op.row_shifted(d, src, p1.x + xs.offset, xr.middle, shift, y);
            }
        }
        d += std::max(xs.middle, 0);
        if (xr.tail && xs.tail > 0) {
            op.row_shifted(d, src, xs.tail_start, xs.tail, shift, y);
        }
    };
    for (int k = 0; k < ys.head; ++k) {
        yr.head ? draw_row(ys.head_start + k) : void(++r);
    }
    int index = p1.y + ys.offset;
    for (int k = 0; k < ys.middle; ++k) {
        k < yr.middle ? draw_row(index) : void(++r);
        if (++index == p2.y) {
            index = p1.y;
        }
    }
    for (int k = 0; k < ys.tail; ++k) {
        yr.tail ? draw_row(ys.tail_start + k) : void(++r);
    }
}

// Picture

const SharedBitmap& empty_bitmap() {
    // Never destroyed: pictures held in other globals may still release it at exit.
    static const SharedBitmap* empty = [] {
        std::unique_ptr<Surface565> one(create_memory_surface(1, 1));
        if (one != nullptr) {
            one->pixels[0] = 0;
        }
        return new SharedBitmap(std::move(one));
    }();
    return *empty;
}

const Picture& default_picture() {
    static const Picture* picture = new Picture;
    return *picture;
}

namespace {
// Built before the program's entry function runs.
[[maybe_unused]] const bool globals_built = (empty_bitmap(), default_picture(), true);
}  // namespace

Picture::Picture() : bitmap(empty_bitmap()) {}

Picture::Picture(const SharedBitmap& bitmap_, Point p0_, Point p1_, Point p2_, Point p3_, bool flag_, int shift_)
    : p0(p0_), p1(p1_), p2(p2_), p3(p3_), bitmap(bitmap_), shift(shift_), flag(flag_) {}

bool Picture::operator==(const Picture& other) const {
    return p0 == other.p0 && p1 == other.p1 && p2 == other.p2 && p3 == other.p3 && bitmap == other.bitmap &&
           shift == other.shift;
}

void Picture::draw(RenderSurface& target, Point pos, Point size, const BlendOp565& op) const {
    if (bitmap.get() != nullptr) {
        bitmap.get()->draw(target, pos, size, p0, p1, p2, p3, shift, op);
    }
}

Picture picture_from_surface(std::unique_ptr<Surface565> surface) {
    if (surface == nullptr) {
        return Picture();
    }
    const Point whole{surface->width, surface->height};
    return Picture(SharedBitmap(std::move(surface)), {0, 0}, {0, 0}, whole, whole, false, 0);
}

namespace {

// Past any picture that read_bmp565 takes (16M pixels of two bytes, with headers and padding).
constexpr int MAX_BMP_FILE = 64 << 20;

}  // namespace

Picture load_565(const std::u16string& name) {
    // Read whole first: the reader takes a row at a time, and a skin has a hundred and more
    // pictures. A file that cannot be read reads as an empty one.
    ByteBuffer bytes;
    if (read_whole_file(name + u".bmp", bytes, MAX_BMP_FILE) != FileRead::ok)
        bytes = ByteBuffer();
    MemoryReader file(bytes);
    std::unique_ptr<Surface565> surface = read_bmp565(file);
    if (surface == nullptr) {
        log() << "load_565 " << name << " is not 16bit bitmap\n";
        return Picture();
    }
    return picture_from_surface(std::move(surface));
}
