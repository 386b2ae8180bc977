#include "framework/graphics/render_surface.h"

#include <algorithm>
#include <utility>

#include "foundation/log.h"
#include "framework/graphics/pixel_ops.h"

namespace {

// A bitmap that leaves an owned field must be subtracted while it still exists, because its size
// is read from it.
std::int32_t pixel_count = 0;

std::int32_t pixels_of(const Surface565* bitmap) { return bitmap == nullptr ? 0 : bitmap->width * bitmap->height; }

// Only owned bitmaps are counted, so views never change the count.
void forget_owned(RenderSurface& s) {
    pixel_count -= pixels_of(s.owned.get());
    s.owned.reset();
    s.target = nullptr;
    s.clip_max = {0, 0};
}

// A ClipScope holds corners saved for the present bitmap, so swapping in another size before it
// ends would bring back a clip that does not belong to it.
void refuse_while_clipped(const RenderSurface& s) {
    if (s.clip_depth != 0) {
        fatal_error(u"RenderSurface::recreate", u"Clip is in effect, cannot resize");
    }
}

// The clip cut to the bitmap; false when nothing is left.
bool cut_clip(const Surface565* bitmap, Point& lo, Point& hi) {
    // The corners change in place and the caller goes on with the cut clip. The bitmap must not be
    // null here.
    lo = point_max(lo, {0, 0});
    hi = point_min(hi, {bitmap->width, bitmap->height});
    return hi.x > lo.x && hi.y > lo.y;
}

std::uint16_t* pixel_at(const Surface565* bitmap, int x, int y) { return bitmap->row(y) + x; }

}  // namespace

RenderSurface::RenderSurface(Point size) { recreate(size); }

// With owned left null, the destructor neither deletes nor uncounts the bitmap. The corners are
// not cut here; the primitives do that on each call.
RenderSurface::RenderSurface(Surface565* bitmap, Point min, Point max) : clip_min(min), clip_max(max), target(bitmap) {}

RenderSurface RenderSurface::wrap(Surface565* bitmap) {
    return RenderSurface(bitmap, {0, 0}, bitmap == nullptr ? Point{0, 0} : Point{bitmap->width, bitmap->height});
}

RenderSurface::~RenderSurface() { pixel_count -= pixels_of(owned.get()); }

Point RenderSurface::size() const { return target == nullptr ? Point{0, 0} : Point{target->width, target->height}; }

bool RenderSurface::recreate(Point size) {
    if (owned != nullptr && owned->width == size.x && owned->height == size.y) {
        return false;
    }
    if (owned == nullptr && size == Point{0, 0}) {
        return false;
    }
    refuse_while_clipped(*this);
    forget_owned(*this);
    owned.reset(create_memory_surface(size.x, size.y));
    if (owned == nullptr) {
        clip_max = clip_min;
        return true;
    }
    target = owned.get();
    clip_max = size;
    pixel_count += pixels_of(target);
    return true;
}

std::unique_ptr<Surface565> RenderSurface::release() {
    refuse_while_clipped(*this);
    pixel_count -= pixels_of(owned.get());
    target = nullptr;
    clip_max = {0, 0};
    return std::move(owned);
}

void RenderSurface::set_clip(Point min, Point max) {
    if (target == nullptr) {
        return;
    }
    const Point lo = point_max({0, 0}, min);
    const Point hi = point_min({target->width, target->height}, max);
    clip_min = lo;
    // On a bitmap 100 wide, a min.x of 120 gives lo.x 120 and hi.x 100; the far corner then
    // becomes lo, so the clip has width 0 and not a negative one.
    clip_max = hi.x > lo.x && hi.y > lo.y ? hi : lo;
}

// The pixel count needs no change, as both bitmaps stay owned.
void RenderSurface::swap(RenderSurface& other) {
    std::swap(clip_min, other.clip_min);
    std::swap(clip_max, other.clip_max);
    std::swap(clip_depth, other.clip_depth);
    std::swap(target, other.target);
    std::swap(owned, other.owned);
}

void RenderSurface::fill(Point pos, Point size, const FillOp565& op) {
    if (target != nullptr) {
        fill_rect(target, pos.x, pos.y, size.x, size.y, clip_min, clip_max, op);
    }
}

void RenderSurface::draw_to(RenderSurface& destination, Point at, const BlendOp565& op) const {
    if (target != nullptr && destination.target != nullptr) {
        // Only the destination's clip applies; this surface's own clip does not limit what is
        // read.
        blit(destination.target, at.x, at.y, target->width, target->height, target, 0, 0, destination.clip_min,
             destination.clip_max, op);
    }
}

void RenderSurface::draw_scaled_to(RenderSurface& destination, Point at, Point size, const BlendOp565& op) const {
    if (target != nullptr && destination.target != nullptr) {
        blit_scaled(destination.target, at.x, at.y, size.x, size.y, target, 0, 0, target->width, target->height,
                    destination.clip_min, destination.clip_max, op);
    }
}

std::int32_t allocated_pixels() { return pixel_count; }

ClipScope::ClipScope(RenderSurface& surface, Point pos, Point size)
    : saved_min_(surface.clip_min), saved_max_(surface.clip_max), surface_(&surface) {
    ++surface.clip_depth;
    // Cutting to the saved clip means a nested scope can only shrink it: inside (0, 0)-(100, 100),
    // a scope at (80, 80) of size (50, 50) gives (80, 80)-(100, 100).
    surface.set_clip(point_max(saved_min_, pos), point_min(saved_max_, pos + size));
}

ClipScope::~ClipScope() {
    // Nested scopes on one surface must end in reverse order, since each puts back the corners it
    // found.
    surface_->set_clip(saved_min_, saved_max_);
    --surface_->clip_depth;
}

void fill_rect(Surface565* bitmap, int x, int y, int w, int h, Point lo, Point hi, const FillOp565& op) {
    if (bitmap == nullptr || w <= 0 || h <= 0 || !cut_clip(bitmap, lo, hi)) {
        return;
    }
    // 64-bit so that far-off rectangles cannot overflow.
    const std::int64_t x0 = std::max<std::int64_t>(x, lo.x);
    const std::int64_t y0 = std::max<std::int64_t>(y, lo.y);
    // With x = -5, w = 20 and lo.x = 0, x0 is 0 and x1 is 15, so 15 pixels are filled.
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + w, hi.x);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + h, hi.y);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    std::uint16_t* row = bitmap->row(static_cast<int>(y0)) + x0;
    const std::ptrdiff_t count = x1 - x0;
    for (auto r = y0; r < y1; ++r) {
        op.fill(row, row + count);
        row = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(row) + bitmap->pitch);
    }
}

void blit(Surface565* dst, int dx, int dy, int w, int h, const Surface565* src, int sx, int sy, Point lo, Point hi,
          const BlendOp565& op) {
    if (dst == nullptr || src == nullptr || w <= 0 || h <= 0 || !cut_clip(dst, lo, hi)) {
        return;
    }
    std::int64_t x = dx;
    std::int64_t y = dy;
    std::int64_t width = w;
    std::int64_t height = h;
    std::int64_t from_x = std::max(sx, 0);
    std::int64_t from_y = std::max(sy, 0);
    if (x < lo.x) {
        width -= lo.x - x;
        from_x += lo.x - x;
        x = lo.x;
    }
    if (y < lo.y) {
        height -= lo.y - y;
        from_y += lo.y - y;
        y = lo.y;
    }
    width = std::min({width, hi.x - x, src->width - from_x});
    height = std::min({height, hi.y - y, src->height - from_y});
    if (width <= 0 || height <= 0) {
        return;
    }
    // The operation blends the whole block in one call.
    op.rect(pixel_at(dst, static_cast<int>(x), static_cast<int>(y)), dst->pitch,
            pixel_at(src, static_cast<int>(from_x), static_cast<int>(from_y)), src->pitch,
            static_cast<std::ptrdiff_t>(width), static_cast<int>(height), static_cast<int>(from_x),
            static_cast<int>(from_y));
}

void blit_scaled(Surface565* dst, int dx, int dy, int dw, int dh, const Surface565* src, int sx, int sy, int sw, int sh,
                 Point lo, Point hi, const BlendOp565& op) {
    // The source rectangle is refused and not cut, because cutting it would change the scale.
    if (dst == nullptr || src == nullptr || dw <= 0 || dh <= 0 || sx < 0 || sy < 0 || sw <= 0 || sh <= 0 ||
        std::int64_t{sx} + sw > src->width || std::int64_t{sy} + sh > src->height || !cut_clip(dst, lo, hi)) {
        return;
    }
    // Rounding down keeps the last position inside the source: 3 columns onto 2 give a step of
    // 1536, which reads columns 0 and 1; 2 onto 4 give 512, which reads 0, 0, 1, 1.
    const std::int64_t step_x = std::int64_t{sw} * 1024 / dw;
    const std::int64_t step_y = std::int64_t{sh} * 1024 / dh;
    std::int64_t pos_x = std::int64_t{sx} * 1024;
    std::int64_t pos_y = std::int64_t{sy} * 1024;
    std::int64_t x = dx;
    std::int64_t y = dy;
    std::int64_t width = dw;
    std::int64_t height = dh;
    if (x < lo.x) {
        // Skipped pixels still advance the source position, so a clipped picture shows the same
        // pixels in the same places as an unclipped one.
        pos_x += (lo.x - x) * step_x;
        width -= lo.x - x;
        x = lo.x;
    }
    if (y < lo.y) {
        pos_y += (lo.y - y) * step_y;
        height -= lo.y - y;
        y = lo.y;
    }
    width = std::min(width, hi.x - x);
    height = std::min(height, hi.y - y);
    if (width <= 0 || height <= 0) {
        return;
    }
    // Every position stays below (sx + sw) * 1024, which fits 32 bits for any surface size.
    for (std::int64_t r = 0; r < height; ++r, pos_y += step_y) {
        const int row = static_cast<int>(pos_y >> 10);
        std::uint16_t* d = pixel_at(dst, static_cast<int>(x), static_cast<int>(y + r));
        op.span_stepped(d, d + width, src->row(row), static_cast<int>(pos_x), static_cast<int>(step_x), row);
    }
}
