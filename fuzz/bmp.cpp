// Feeds arbitrary bytes to the BMP reader; whatever it accepts is drawn as a nine-patch
// picture, stretched and scaled, so that every pixel it hands out is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/archive.h"
#include "framework/graphics/bmp565.h"
#include "framework/graphics/picture.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "platform/gdi/display_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    MemoryReader reader(ByteBuffer(data, static_cast<int>(size)));
    std::unique_ptr<Surface565> bitmap = read_bmp565(reader);
    if (bitmap == nullptr) {
        return 0;
    }
    const int w = bitmap->width;
    const int h = bitmap->height;
    RenderSurface target({37, 23});
    target.fill({0, 0}, {37, 23}, SolidFillOp(0));
    blit_scaled(target.target, 0, 0, 37, 23, bitmap.get(), 0, 0, w, h, target.clip_min, target.clip_max, KeyedCopyOp());
    const Picture picture = picture_from_surface(std::move(bitmap));
    const Picture patch(picture.bitmap, {0, 0}, {w / 3, h / 3}, {w - w / 3, h - h / 3}, {w, h}, false, 1);
    patch.draw(target, {-3, -2}, {45, 31}, AlphaOp(128));
    picture.draw(target, {5, 5}, {w + 3, h + 3}, CopyOp());
    return 0;
}
