#include "launcher/icon_element.h"

#include "foundation/log.h"
#include "framework/graphics/pixel_ops.h"
#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"
#include "platform/icons/icons.h"
#include "platform/window/window.h"

// scratch_ is sized from the two members before it, so they must stay declared ahead of it in the
// class.
IconElement::IconElement()
    : icon_width_(GetSystemMetrics(SM_CXICON)),
      icon_height_(GetSystemMetrics(SM_CYICON)),
      scratch_(create_gdi_surface(icon_width_, icon_height_)) {
    set_design_size({icon_width_, icon_height_});
}

IconElement::~IconElement() = default;

void IconElement::set_hicon(HICON icon) {
    // Setting the same handle again costs no repaint.
    if (icon == icon_)
        return;
    icon_ = icon;
    set_design_size({icon_width_, icon_height_});
    log() << "make_dirty set_hicon\n";
    make_dirty();
}

void IconElement::paint(RenderSurface& surface, Point offset) {
    if (surface.target == nullptr || !scratch_)
        return;
    const Point size{icon_width_, icon_height_};
    // The pixels beneath the icon, so that the icon blends over them.
    blit(scratch_.get(), 0, 0, size.x, size.y, surface.target, offset.x, offset.y, {0, 0}, size, CopyOp());
    const HDC dc = scratch_->dc();
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its resource's own size.
    DrawIconEx(dc, 0, 0, icon_, 0, 0, 0, 0, DI_NORMAL);
    SetBkMode(dc, old_mode);
    // Only this copy uses the target's clip; the one into the scratch surface covers the full
    // icon.
    blit(surface.target, offset.x, offset.y, size.x, size.y, scratch_.get(), 0, 0, surface.clip_min, surface.clip_max,
         ChangeMarkOp());
    log() << "paint\n";
}
