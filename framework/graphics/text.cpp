#include "framework/graphics/text.h"

#include <memory>

#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"

namespace {

std::unique_ptr<Surface565>& scratch() {
    static std::unique_ptr<Surface565> bitmap;
    return bitmap;
}

// Selects the font (when it has one) for its own lifetime.
class FontSelection {
public:
    FontSelection(HDC dc, const FontHandle& font)
        : dc_(dc), previous_(font->font != 0 ? SelectObject(dc, font->font) : 0) {}
    ~FontSelection() {
        // Zero means that no font was selected, so there is nothing to put back.
        if (previous_ != 0) {
            SelectObject(dc_, previous_);
        }
    }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

UINT format_for(int halign, int valign, bool ellipsis) {
    // DrawTextW honours vertical centring and bottom alignment only for a single line. DT_NOPREFIX
    // keeps an ampersand as a plain character.
    UINT format = DT_SINGLELINE | DT_NOPREFIX;
    format |= halign == TEXT_CENTER ? DT_CENTER : halign == TEXT_RIGHT ? DT_RIGHT : DT_LEFT;
    format |= valign == TEXT_VCENTER ? DT_VCENTER : valign == TEXT_BOTTOM ? DT_BOTTOM : DT_TOP;
    if (ellipsis) {
        format |= DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;
    }
    return format;
}

}  // namespace

Point measure_text(const FontHandle& font, std::u16string_view text, std::vector<int>* extents) {
    int* out = nullptr;
    if (extents != nullptr && !text.empty()) {
        extents->resize(text.size());
        out = extents->data();
    }
    const HDC dc = font_measure_dc();
    SIZE size{0, 0};
    {
        FontSelection selection(dc, font);
        // Each entry of out receives the width from the start of the text through that character,
        // not the character's own width.
        GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), -1, nullptr, out, &size);
    }
    return {size.cx, font->height};
}

int draw_text(const FontHandle& font, RenderSurface& target, Rgba color, std::u16string_view text, Point pos, Point box,
              int halign, int valign, bool ellipsis) {
    Surface565* bitmap = target.target;
    if (bitmap == nullptr || text.empty() || box.x <= 0 || box.y <= 0) {
        return 0;
    }
    std::unique_ptr<Surface565>& s = scratch();
    if (!s || s->width < box.x || s->height < box.y) {
        // The old bitmap is freed before the new one is made, so a pointer from text_scratch does
        // not outlive this step.
        s.reset();
        s.reset(create_gdi_surface(box.x, box.y));
        if (!s) {
            return 0;
        }
    }
    // The part of the box inside the target's bitmap, and where it lies in the scratch.
    Point at = pos;
    Point copy = box;
    Point offset{0, 0};
    // A pos.x of -3 with a box 10 wide gives offset.x 3, copy.x 7 and at.x 0.
    if (at.x < 0) {
        offset.x = -at.x;
        copy.x += at.x;
        at.x = 0;
    }
    if (at.y < 0) {
        offset.y = -at.y;
        copy.y += at.y;
        at.y = 0;
    }
    copy = point_min(copy, Point{bitmap->width, bitmap->height} - at);
    if (copy.x <= 0 || copy.y <= 0) {
        return 0;
    }
    // This copy must come before the text: the marking at the end compares against these pixels.
    blit(s.get(), offset.x, offset.y, copy.x, copy.y, bitmap, at.x, at.y, {0, 0}, box, CopyOp());

    const HDC dc = s->dc();
    const COLORREF previous_color = SetTextColor(dc, RGB(color.r, color.g, color.b));
    const int previous_mode = SetBkMode(dc, TRANSPARENT);
    {
        FontSelection selection(dc, font);
        // The full box is used even when partly off the bitmap, so alignment does not shift.
        RECT rect{0, 0, box.x, box.y};
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, format_for(halign, valign, ellipsis));
    }
    SetBkMode(dc, previous_mode);
    SetTextColor(dc, previous_color);

    blit(bitmap, at.x, at.y, copy.x, copy.y, s.get(), offset.x, offset.y, target.clip_min, target.clip_max,
         ChangeMarkOp());
    return 0;
}

const Surface565* text_scratch() { return scratch().get(); }
