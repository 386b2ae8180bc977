#pragma once
// Plain drawing into X windows with the server's core fonts, for the window manager's own
// controls (message boxes, the edit control). Expects the manager's lock to be held.
#include "platform/window/wm_state.h"

#include <string>

namespace wm::x11 {

struct FontMetrics {
    int advance;  // of the widest character
    int ascent;
    int descent;
};

// False when no font could be loaded (the server has none).
bool font_metrics(FontMetrics& metrics);
void fill_rect(HWND hwnd, const RECT& rect, bool white);
void frame_rect(HWND hwnd, const RECT& rect);
void draw_text(HWND hwnd, int x, int baseline, const std::u16string& text);
void draw_line(HWND hwnd, int x0, int y0, int x1, int y1);

}  // namespace wm::x11
