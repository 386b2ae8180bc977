/*
 * Draws one frame off screen and copies it to the window in one step. When no bitmap can be made,
 * draw is not called, but the paint is still ended.
 */
#include "device/common/buffered_paint.h"

void paint_buffered(HWND window, const std::function<void(HDC, const RECT&)>& draw) {
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(window, &ps);
    RECT area{};
    GetClientRect(window, &area);
    // The negative height asks for rows running from the top down.
    const BITMAPINFO info = bitfields_565_info(area.right, -area.bottom);
    void* bits = nullptr;
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP bitmap = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, 0, 0) : 0;
    if (bitmap) {
        const HGDIOBJ previous = SelectObject(memory, bitmap);
        draw(memory, area);
        BitBlt(dc, 0, 0, area.right, area.bottom, memory, 0, 0, SRCCOPY);
        // Deselected first, since a bitmap must not be deleted while a context holds it.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
    EndPaint(window, &ps);
}
