#pragma once
// The one drawing target of the program: a 5-6-5 bitmap with a clip rectangle, and the three
// clipped primitives every drawing ends in.
#include <cstdint>
#include <memory>

#include "framework/graphics/geometry.h"
#include "platform/gdi/display_kit.h"

class BlendOp565;
class FillOp565;

class RenderSurface {
public:
    // An empty surface: no bitmap, clip (0, 0)-(0, 0).
    RenderSurface() = default;
    // A surface owning a new bitmap of the size.
    explicit RenderSurface(Point size);
    // A view over a bitmap owned elsewhere, with the clip corners as given.
    RenderSurface(Surface565* bitmap, Point min, Point max);
    // A view over the whole bitmap.
    static RenderSurface wrap(Surface565* bitmap);
    ~RenderSurface();
    RenderSurface(const RenderSurface&) = delete;
    RenderSurface& operator=(const RenderSurface&) = delete;

    // (0, 0) without a bitmap.
    Point size() const;
    // Gives the surface an owned bitmap of the size (pixels undefined); false when it already
    // owns one of that size, or owns none and the size is (0, 0).
    bool recreate(Point size);
    // Hands the owned bitmap to the caller (null when none) and leaves the surface empty.
    std::unique_ptr<Surface565> release();
    // The clip becomes the rectangle cut to the bitmap, or empty at its near corner.
    void set_clip(Point min, Point max);
    // Exchanges bitmaps, ownership and clips.
    void swap(RenderSurface& other);

    void fill(Point pos, Point size, const FillOp565& op);
    // Copies the whole bitmap to the point of the destination through the operation.
    void draw_to(RenderSurface& destination, Point at, const BlendOp565& op) const;
    void draw_scaled_to(RenderSurface& destination, Point at, Point size, const BlendOp565& op) const;

    Point clip_min;  // inclusive
    Point clip_max;  // exclusive
    std::int32_t clip_depth = 0;
    Surface565* target = nullptr;  // drawn into; null for an empty surface
    std::unique_ptr<Surface565> owned;  // null for a view
};

// Pixels held by owning surfaces in the whole process.
std::int32_t allocated_pixels();

// Narrows a surface's clip to a rectangle for its own lifetime.
class ClipScope {
public:
    ClipScope(RenderSurface& surface, Point pos, Point size);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    Point saved_min_;
    Point saved_max_;
    RenderSurface* surface_;
};

// The primitives: the clip is given by its near (inclusive) and far (exclusive) corners; every
// rectangle is cut to the clip and the bitmaps, and the operation runs once per row.
void fill_rect(Surface565* bitmap, int x, int y, int width, int height, Point clip_min, Point clip_max,
               const FillOp565& op);
void blit(Surface565* dst, int dx, int dy, int width, int height, const Surface565* src, int sx, int sy, Point clip_min,
          Point clip_max, const BlendOp565& op);
// Nearest-neighbour scaling in 22.10 fixed point; nothing is drawn when the source rectangle
// is empty or not wholly inside the source bitmap.
void blit_scaled(Surface565* dst, int dx, int dy, int dw, int dh, const Surface565* src, int sx, int sy, int sw, int sh,
                 Point clip_min, Point clip_max, const BlendOp565& op);
