// The display kit's 16-bit bitmaps.
#include <cstdlib>
#include <new>

#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"

namespace {

// Both sides are bounded before they are multiplied, and the product is taken in 64 bits so it
// cannot wrap. Zero and negative sizes stop here, so the create functions only see positive ones.
bool acceptable(int width, int height) {
    return width > 0 && height > 0 && width <= SURFACE565_MAX_SIDE && height <= SURFACE565_MAX_SIDE &&
           std::int64_t{width} * height <= SURFACE565_MAX_PIXELS;
}

class MemorySurface final : public Surface565 {
public:
    ~MemorySurface() override { std::free(pixels); }

    static MemorySurface* create(int w, int h) {
        const std::int32_t row_bytes = surface565_pitch(w);
        // Rows start on cache lines wherever the pitch allows, for the wide loads and stores of
        // the pixel loops.
        const std::size_t bytes = (static_cast<std::size_t>(row_bytes) * h + 63) & ~std::size_t{63};
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding
        // above: a pitch of 100 with 3 rows gives 300 bytes, rounded up to 320.
        void* memory = std::aligned_alloc(64, bytes);
        if (memory == nullptr) {
            return nullptr;
        }
        auto* s = new (std::nothrow) MemorySurface;
        if (s == nullptr) {
            std::free(memory);
            return nullptr;
        }
        s->width = w;
        s->height = h;
        s->pitch = row_bytes;
        s->pixels = static_cast<std::uint16_t*>(memory);
        return s;
    }
};

class GdiSurface final : public Surface565 {
public:
    // The order matters: a bitmap cannot be deleted while a context holds it, so the previous one
    // is selected back first.
    ~GdiSurface() override {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }

    HDC dc() const override { return dc_; }

    static GdiSurface* create(int w, int h) {
        // The negative height asks for a top-down bitmap, so bits points at the top row and rows
        // follow at increasing addresses, as in MemorySurface.
        const BITMAPINFO info = bitfields_565_info(w, -h);
        void* bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
        if (bitmap == 0) {
            return nullptr;
        }
        const HDC dc = CreateCompatibleDC(0);
        auto* s = dc == 0 ? nullptr : new (std::nothrow) GdiSurface;
        // Reached when either the context or the object could not be made; the bitmap is not
        // selected anywhere yet.
        if (s == nullptr) {
            DeleteDC(dc);
            DeleteObject(bitmap);
            return nullptr;
        }
        s->width = w;
        s->height = h;
        s->pitch = surface565_pitch(w);
        // The pixels belong to the bitmap and go with it, so the destructor does not free them
        // separately.
        s->pixels = static_cast<std::uint16_t*>(bits);
        s->dc_ = dc;
        s->bitmap_ = bitmap;
        s->previous_ = SelectObject(dc, bitmap);
        return s;
    }

private:
    HDC dc_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ previous_ = 0;
};

}  // namespace

Surface565* create_memory_surface(int width, int height) {
    return acceptable(width, height) ? MemorySurface::create(width, height) : nullptr;
}

Surface565* create_gdi_surface(int width, int height) {
    return acceptable(width, height) ? GdiSurface::create(width, height) : nullptr;
}
