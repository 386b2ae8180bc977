#pragma once
// The element of skin type "icon": shows a system icon handle at the system's icon size over
// whatever lies beneath it, marking the pixels the icon changed as drawn.
#include <memory>

#include "framework/skin/element.h"
#include "platform/types.h"

class Surface565;

class IconElement : public Element {
public:
    IconElement();
    ~IconElement() override;
    // The handle is not owned: whoever sets it keeps it alive and destroys it.
    void set_hicon(HICON icon);
    bool has_icon() const { return icon_ != 0; }
    HICON icon() const { return icon_; }
    void paint(RenderSurface& surface, Point offset) override;

private:
    HICON icon_ = 0;
    std::int32_t icon_width_;
    std::int32_t icon_height_;
    std::unique_ptr<Surface565> scratch_;  // the pixels under the icon, drawn on and put back
};
