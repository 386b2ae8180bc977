// Handle tables of device contexts and graphics objects, and the drawing calls on bitmaps.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_objects.h"

namespace {

// One entry of the object table: kind says which of bitmap, font and color counts. The shared
// pointers let a drawing call keep the pixels or the font it copied out under the lock, even when
// another thread deletes the handle meanwhile.
struct GdiObject {
    enum class Kind { bitmap, brush, font } kind;
    std::shared_ptr<GdiBitmap> bitmap;
    std::shared_ptr<GdiFont> font;
    COLORREF color = 0;
    // Set for the three objects made by the Tables constructor. DeleteObject answers TRUE for them
    // but leaves them in place, so a new context can count on having all three to start with.
    bool stock = false;
};

// The state of one context. It names its objects by handle, not by pointer, so they are looked up
// again for each use. new_dc fills the first three fields by position, so their order matters.
struct DcRecord {
    HBITMAP bitmap;
    HFONT font;
    HBRUSH brush;
    COLORREF text_color = 0;
    COLORREF bk_color = 0xFFFFFF;
    int bk_mode = OPAQUE;
    HWND window = 0;
    // Non-null makes BitBlt present to the window or read back from it instead of using a bitmap.
    // The record does not own it, so it has to outlive the context.
    const WindowPresenter* sink = nullptr;
};

class Tables {
public:
    // Never destroyed: surfaces held in globals still release their contexts at exit.
    static Tables& get() {
        static Tables* tables = new Tables;
        return *tables;
    }

    // Guards both maps and the handle counter. The methods below do not take it: callers hold it
    // while they call them and for as long as they use a pointer that dc() or object() gave them.
    std::mutex lock;
    std::unordered_map<std::uint32_t, GdiObject> objects;
    std::unordered_map<std::uint32_t, DcRecord> dcs;
    HBITMAP stock_bitmap;
    HFONT stock_font;
    HBRUSH stock_brush;

    // Objects and contexts draw handles from the same counter, so a live value does not name both
    // an object and a context. An erased handle is not given out again at once, which makes a
    // stale one fail its lookup.
    std::uint32_t add(GdiObject object) {
        const std::uint32_t handle = next_++;
        objects.emplace(handle, std::move(object));
        return handle;
    }

    std::uint32_t add_dc(DcRecord dc) {
        const std::uint32_t handle = next_++;
        dcs.emplace(handle, dc);
        return handle;
    }

    DcRecord* dc(HDC handle) {
        auto found = dcs.find(handle);
        return found == dcs.end() ? nullptr : &found->second;
    }

    GdiObject* object(HGDIOBJ handle) {
        auto found = objects.find(handle);
        return found == objects.end() ? nullptr : &found->second;
    }

    // Walks all contexts, so its cost grows with their number. Comparing the handle with all three
    // slots needs no look at its kind, since objects of different kinds never share a handle.
    bool selected_anywhere(HGDIOBJ handle) const {
        return std::any_of(dcs.begin(), dcs.end(), [&](const auto& entry) {
            const DcRecord& d = entry.second;
            return d.bitmap == handle || d.font == handle || d.brush == handle;
        });
    }

private:
    Tables() {
        auto one = std::make_shared<GdiBitmap>();
        one->width = 1;
        one->height = 1;
        // One 16-bit pixel, with its row padded to four bytes. gdi_dc_state reports this bitmap as
        // none, so drawing calls leave it alone.
        one->step = 4;
        one->storage.reset(new std::uint8_t[4]());
        one->top = one->storage.get();
        stock_bitmap = add({GdiObject::Kind::bitmap, one, nullptr, 0, true});
        // Its face is found when text first needs it (finding one loads the host's font
        // configuration, which takes milliseconds).
        stock_font = add({GdiObject::Kind::font, nullptr, nullptr, 0, true});
        stock_brush = add({GdiObject::Kind::brush, nullptr, nullptr, 0xFFFFFF, true});
    }

    // Starts above zero because the creating calls return 0 for failure.
    std::uint32_t next_ = 0x00010000;
};

// A context with the stock objects selected and the default colors and mode of DcRecord. It is not
// in the table until add_dc is called.
DcRecord new_dc() {
    Tables& t = Tables::get();
    return DcRecord{t.stock_bitmap, t.stock_font, t.stock_brush};
}

// A destination rectangle cut to a bitmap; false when nothing is left.
bool cut(const GdiBitmap& bitmap, RECT& r) {
    // With a 10 by 10 bitmap, the rectangle (-5, 2, 4, 20) becomes (0, 2, 4, 10). One that lies
    // wholly outside ends with right <= left or bottom <= top and is reported as empty.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, bitmap.width);
    r.bottom = std::min<LONG>(r.bottom, bitmap.height);
    return r.right > r.left && r.bottom > r.top;
}

void fill_565(const GdiBitmap& bitmap, RECT r, std::uint16_t value) {
    if (!cut(bitmap, r)) {
        return;
    }
    for (LONG y = r.top; y < r.bottom; ++y) {
        std::fill(bitmap.row(y) + r.left, bitmap.row(y) + r.right, value);
    }
}

}  // namespace

// Copies what a drawing call needs while the lock is held, so the drawing itself runs without it.
// A null bitmap in the result means there is nothing to draw into; the stock bitmap counts as
// that. False only for an unknown context.
bool gdi_dc_state(HDC dc, DcState& out) {
    {
        Tables& t = Tables::get();
        std::lock_guard guard(t.lock);
        const DcRecord* d = t.dc(dc);
        if (d == nullptr) {
            return false;
        }
        const GdiObject* bitmap = t.object(d->bitmap);
        const GdiObject* font = t.object(d->font);
        out.bitmap = bitmap != nullptr && !bitmap->stock ? bitmap->bitmap : nullptr;
        out.font = font != nullptr ? font->font : nullptr;
        out.text_color = d->text_color;
        out.bk_color = d->bk_color;
        out.bk_mode = d->bk_mode;
        out.window = d->window;
        out.sink = d->sink;
    }
    // Done after the lock is released: the first call may load the font libraries, and every other
    // graphics call would wait for that.
    if (out.font == nullptr) {
        out.font = GdiFont::stock();
    }
    return true;
}

HDC gdi_create_window_dc(HWND window, const WindowPresenter* sink) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    DcRecord d = new_dc();
    d.window = window;
    d.sink = sink;
    return t.add_dc(d);
}

HDC CreateCompatibleDC(HDC) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    return t.add_dc(new_dc());
}

BOOL DeleteDC(HDC dc) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    // Only the record goes. The objects that were selected into it stay in their table, and
    // DeleteObject can take them once no other context has them selected.
    return t.dcs.erase(dc) != 0 ? TRUE : FALSE;
}

BITMAPINFO bitfields_565_info(LONG width, LONG height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_BITFIELDS;
    // The bytes of each entry form a mask with the blue byte lowest: 0x00, 0xF8 reads as 0xF800
    // and 0xE0, 0x07 as 0x07E0. CreateDIBSection puts them together the same way.
    info.bmiColors[0] = RGBQUAD{0x00, 0xF8, 0x00, 0};
    info.bmiColors[1] = RGBQUAD{0xE0, 0x07, 0x00, 0};
    info.bmiColors[2] = RGBQUAD{0x1F, 0x00, 0x00, 0};
    return info;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    // Cleared before any check, so that each early return leaves the caller a null pointer.
    if (bits != nullptr) {
        *bits = nullptr;
    }
    if (info == nullptr || usage != DIB_RGB_COLORS) {
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const auto mask = [&](int i) {
        const RGBQUAD& q = info->bmiColors[i];
        return static_cast<DWORD>(q.rgbBlue) | (static_cast<DWORD>(q.rgbGreen) << 8) |
               (static_cast<DWORD>(q.rgbRed) << 16) | (static_cast<DWORD>(q.rgbReserved) << 24);
    };
    // Only 5-6-5 sections exist on this device.
    if (h.biBitCount != 16 || h.biCompression != BI_BITFIELDS || mask(0) != 0xF800 || mask(1) != 0x07E0 ||
        mask(2) != 0x001F) {
        return 0;
    }
    const std::int64_t width = h.biWidth;
    // Negated in 64 bits, because the lowest 32-bit height has no positive counterpart in 32 bits.
    const std::int64_t height = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
    if (width <= 0 || height <= 0 || width > SURFACE565_MAX_SIDE || height > SURFACE565_MAX_SIDE ||
        width * height > SURFACE565_MAX_PIXELS) {
        return 0;
    }
    auto bitmap = std::make_shared<GdiBitmap>();
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    const std::ptrdiff_t pitch = surface565_pitch(bitmap->width);
    // Running out of memory for the pixels gives a zero handle, not an exception.
    bitmap->storage.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pitch * height)]);
    if (!bitmap->storage) {
        return 0;
    }
    std::memset(bitmap->storage.get(), 0, static_cast<std::size_t>(pitch * height));
    const bool top_down = h.biHeight < 0;
    // top is the first visible row and step leads to the next one down. For a bottom-up section of
    // 3 rows with a pitch of 8, top is storage + 16 and step is -8, so the last visible row is at
    // storage + 0. The caller's bits pointer is the start of the storage in both cases.
    bitmap->step = top_down ? pitch : -pitch;
    bitmap->top = bitmap->storage.get() + (top_down ? 0 : pitch * (height - 1));
    if (bits != nullptr) {
        *bits = bitmap->storage.get();
    }
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    return t.add({GdiObject::Kind::bitmap, std::move(bitmap), nullptr});
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    DcRecord* d = t.dc(dc);
    const GdiObject* o = t.object(object);
    if (d == nullptr || o == nullptr) {
        return 0;
    }
    // The object's kind picks the slot, so the caller need not say what it selects. The old handle
    // is returned for the caller to select back later; its object stays in the table.
    HGDIOBJ* slot = o->kind == GdiObject::Kind::bitmap ? &d->bitmap
                    : o->kind == GdiObject::Kind::font ? &d->font
                                                       : &d->brush;
    return std::exchange(*slot, object);
}

BOOL DeleteObject(HGDIOBJ object) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    const GdiObject* o = t.object(object);
    if (o == nullptr) {
        return FALSE;
    }
    if (o->stock) {
        return TRUE;
    }
    // As on the phone, an object still selected into a context is not deleted.
    if (t.selected_anywhere(object)) {
        return FALSE;
    }
    // Drops the table's share only. A drawing call that already copied its state keeps the pixels
    // or the font until it ends.
    t.objects.erase(object);
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    // The top byte is dropped here and in the color setters, so a stored color can never equal
    // CLR_INVALID.
    return t.add({GdiObject::Kind::brush, nullptr, nullptr, color & 0xFFFFFF});
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (rect == nullptr) {
        return 0;
    }
    DcState state;
    COLORREF color = 0;
    {
        // The lock covers only the brush lookup. gdi_dc_state takes the same mutex, which is not
        // recursive, so calling it inside this block would deadlock.
        Tables& t = Tables::get();
        std::lock_guard guard(t.lock);
        const GdiObject* b = t.object(brush);
        if (b == nullptr || b->kind != GdiObject::Kind::brush) {
            return 0;
        }
        color = b->color;
    }
    if (!gdi_dc_state(dc, state)) {
        return 0;
    }
    // A context without a bitmap of its own, such as a fresh one, still counts as filled and
    // returns 1.
    if (state.bitmap) {
        fill_565(*state.bitmap, *rect, color_565(color));
    }
    return 1;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
    DcState to;
    if (!gdi_dc_state(dst, to) || width <= 0 || height <= 0) {
        return FALSE;
    }
    // Handled before the source is looked up, since these two operations use no source and src may
    // be 0. On a context without a bitmap they succeed and draw nothing.
    if (rop == BLACKNESS || rop == WHITENESS) {
        if (to.bitmap) {
            fill_565(*to.bitmap, RECT{x, y, x + width, y + height}, rop == BLACKNESS ? 0 : 0xFFFF);
        }
        return TRUE;
    }
    DcState from;
    if (rop != SRCCOPY || !gdi_dc_state(src, from)) {
        return FALSE;
    }
    // A window's pixels are read back into a bitmap of their own first.
    std::shared_ptr<GdiBitmap> source = from.bitmap;
    if (from.sink != nullptr) {
        source = std::make_shared<GdiBitmap>();
        // The copy starts at the window's origin and reaches to the far edge of the wanted part,
        // so the source coordinates hold unchanged: src_x 10 and width 20 give a copy 30 pixels
        // wide.
        source->width = std::max(0, src_x + width);
        source->height = std::max(0, src_y + height);
        source->step = static_cast<std::ptrdiff_t>(source->width) * 2;
        source->storage.reset(new (std::nothrow) std::uint8_t[source->step * source->height]());
        if (!source->storage) {
            return FALSE;
        }
        source->top = source->storage.get();
        // Nothing readable (headless, unmapped) shows as a black screen.
        from.sink->snapshot(from.window, source->row(0), source->width, source->height);
    }
    if (!source) {
        return TRUE;
    }
    // Cut to the source, then to the destination.
    if (src_x < 0) {
        x -= src_x;
        width += src_x;
        src_x = 0;
    }
    if (src_y < 0) {
        y -= src_y;
        height += src_y;
        src_y = 0;
    }
    // Either size can drop to zero or below here. The window branch tests for that itself, and
    // cut() rejects it for bitmaps.
    width = std::min(width, source->width - src_x);
    height = std::min(height, source->height - src_y);
    if (to.sink != nullptr) {
        if (width > 0 && height > 0) {
            // The pointer is the first pixel to show and the step is passed as it is, which is
            // negative for a bottom-up source.
            to.sink->present(to.window, source->row(src_y) + src_x, width, height, static_cast<int>(source->step), x,
                             y);
        }
        return TRUE;
    }
    if (!to.bitmap) {
        return TRUE;
    }
    RECT r{x, y, x + width, y + height};
    if (!cut(*to.bitmap, r)) {
        return TRUE;
    }
    // Cutting the destination on the left or top skips as many source pixels: with x -5, r.left is
    // 0 and reading starts at src_x + 5.
    const int sx = src_x + (r.left - x);
    const int sy = src_y + (r.top - y);
    const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * 2;
    for (LONG row = r.top; row < r.bottom; ++row) {
        std::memmove(to.bitmap->row(row) + r.left, source->row(sy + (row - r.top)) + sx, bytes);
    }
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    DcRecord* d = t.dc(dc);
    // Returns the color that was set before, so the caller can put it back.
    return d == nullptr ? CLR_INVALID : std::exchange(d->text_color, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC dc) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    const DcRecord* d = t.dc(dc);
    return d == nullptr ? CLR_INVALID : d->text_color;
}

int SetBkMode(HDC dc, int mode) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    DcRecord* d = t.dc(dc);
    // 0 is neither of the two modes, so as a return value it can only mean failure.
    if (d == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    return std::exchange(d->bk_mode, mode);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    DcRecord* d = t.dc(dc);
    return d == nullptr ? CLR_INVALID : std::exchange(d->bk_color, color & 0xFFFFFF);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (font == nullptr) {
        return 0;
    }
    // Made before the table lock is taken, since finding and opening a face can be slow and uses
    // the font engine's own lock.
    std::shared_ptr<GdiFont> made = GdiFont::create(*font);
    if (!made) {
        return 0;
    }
    Tables& t = Tables::get();
    std::lock_guard guard(t.lock);
    return t.add({GdiObject::Kind::font, nullptr, std::move(made)});
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    DcState state;
    if (metrics == nullptr || !gdi_dc_state(dc, state)) {
        return FALSE;
    }
    *metrics = state.font->metrics();
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, int* fit, int* extents, SIZE* size) {
    DcState state;
    if (count < 0 || (text == nullptr && count > 0) || !gdi_dc_state(dc, state)) {
        return FALSE;
    }
    const std::u16string_view view(text == nullptr ? u"" : text, static_cast<std::size_t>(count));
    std::vector<int> own;
    int* cumulative = extents;
    // Counting what fits needs the running widths, so they go to a local array when the caller did
    // not ask for them.
    if (cumulative == nullptr && fit != nullptr) {
        own.resize(view.size());
        cumulative = own.data();
    }
    // The whole text is measured whatever max_extent says: size and extents cover all of it, and
    // only fit depends on the limit.
    const int width = state.font->measure(view, cumulative);
    if (fit != nullptr) {
        int n = 0;
        // Stops at the first code unit that ends past the limit. With widths 8, 16, 24 and a limit
        // of 20, two fit.
        while (n < count && (max_extent < 0 || cumulative[n] <= max_extent)) {
            ++n;
        }
        *fit = n;
    }
    if (size != nullptr) {
        *size = SIZE{width, state.font->metrics().tmHeight};
    }
    return TRUE;
}
