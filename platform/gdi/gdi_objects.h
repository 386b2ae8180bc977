#pragma once
// Inside the graphics device: the handle tables of device contexts and graphics objects.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/rgb565.h"
#include "platform/gdi/window_present.h"

class GdiFont;

// A 16-bit 5-6-5 bitmap; row(y) is row y counted from the top whatever the memory order.
struct GdiBitmap {
    int width = 0;
    int height = 0;
    std::ptrdiff_t step = 0;  // bytes from one row to the one below it
    std::uint8_t* top = nullptr;
    std::unique_ptr<std::uint8_t[]> storage;

    std::uint16_t* row(int y) const { return reinterpret_cast<std::uint16_t*>(top + y * step); }
};

// Where a window's device context sends its pixels and reads them from: the window manager's
// presenter once it has registered, nothing before.
const WindowPresenter& gdi_window_presenter();

// The state of one device context, copied out for one drawing call.
struct DcState {
    std::shared_ptr<GdiBitmap> bitmap;
    std::shared_ptr<GdiFont> font;
    COLORREF text_color = 0;
    COLORREF bk_color = 0xFFFFFF;
    int bk_mode = OPAQUE;
    HWND window = 0;
    const WindowPresenter* sink = nullptr;  // set for a window's context
};

bool gdi_dc_state(HDC dc, DcState& out);
HDC gdi_create_window_dc(HWND window, const WindowPresenter* sink);

// 5-6-5 value of a color, dropping the low bits of each channel.
inline std::uint16_t color_565(COLORREF c) { return pack_565(GetRValue(c), GetGValue(c), GetBValue(c)); }
