#include "launcher/contact_photo.h"

#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "platform/gdi/display_kit.h"

Picture compose_contact_photo(const Picture& frame, const Picture& photo) {
    const Point size = frame.p3 - frame.p0;
    RenderSurface surface(size);
    if (surface.target == nullptr)
        return Picture();
    const Point whole{surface.size()};
    // The key colour goes down first, so without a photo bitmap it is what lies under the frame.
    surface.fill({0, 0}, whole, SolidFillOp(KEY_565));
    if (const Surface565* source = photo.bitmap.surface())
        blit_scaled(surface.target, 0, 0, size.x, size.y, source, 0, 0, source->width, source->height, {0, 0}, whole,
                    CopyOp());
    frame.draw(surface, {0, 0}, size, ShapeMaskOp());
    return picture_from_surface(surface.release());
}
