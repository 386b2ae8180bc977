#pragma once
// Pictures: cheap values that share one loaded bitmap and name a region of it with four corner
// points per axis, drawn as a nine-patch (fixed head, tiled middle, fixed tail).
#include <cstdint>
#include <memory>
#include <string>

#include "framework/graphics/geometry.h"
#include "platform/types.h"

class BlendOp565;
class RenderSurface;
class Surface565;

// One loaded image; owns its bitmap.
class BitmapPicture {
public:
    explicit BitmapPicture(std::unique_ptr<Surface565> bitmap);
    virtual ~BitmapPicture();
    BitmapPicture(const BitmapPicture&) = delete;
    BitmapPicture& operator=(const BitmapPicture&) = delete;

    virtual Point size() const;
    // The nine-patch draw of the region p0..p3 (in units of 2^shift per bitmap pixel) into the
    // rectangle (pos, size) of the target, cut to its clip.
    virtual void draw(RenderSurface& target, Point pos, Point size, Point p0, Point p1, Point p2, Point p3, int shift,
                      const BlendOp565& op) const;

    const Surface565* surface() const { return bitmap_.get(); }

private:
    std::unique_ptr<Surface565> bitmap_;
};

// A shared reference to a BitmapPicture; the last release destroys it. Counts change atomically.
class SharedBitmap : public std::shared_ptr<BitmapPicture> {
public:
    SharedBitmap() = default;
    // A new BitmapPicture owning the bitmap, with a count of 1.
    explicit SharedBitmap(std::unique_ptr<Surface565> bitmap);

    const Surface565* surface() const { return get() == nullptr ? nullptr : get()->surface(); }
};

class Picture {
public:
    // The empty picture: all points (0, 0) over the shared 1 x 1 empty bitmap.
    Picture();
    Picture(const SharedBitmap& bitmap, Point p0, Point p1, Point p2, Point p3, bool flag, int shift);

    // Points, bitmap (by identity) and shift; the flag is not compared.
    bool operator==(const Picture& other) const;
    void draw(RenderSurface& target, Point pos, Point size, const BlendOp565& op) const;

    Point p0;  // start of the region
    Point p1;  // end of the fixed head
    Point p2;  // end of the middle stretch
    Point p3;  // end of the region, exclusive
    SharedBitmap bitmap;
    std::int32_t shift = 0;
    bool flag = false;
};

// The shared 1 x 1 bitmap of every default picture, and a default picture; both exist before
// any other code runs and live until the process ends.
const SharedBitmap& empty_bitmap();
const Picture& default_picture();

// A picture owning the bitmap, whose whole area is the middle stretch.
Picture picture_from_surface(std::unique_ptr<Surface565> bitmap);
// The picture of the 16-bit BMP file name + ".bmp"; the default picture (and a log line) when
// the file is missing or not a 16-bit bitmap.
Picture load_565(const std::u16string& name);
