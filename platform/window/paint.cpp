// Invalid areas, WM_PAINT and the device contexts of windows, which the graphics device makes.
#include "platform/device_screen.h"
#include "platform/window/wm_state.h"

#include <algorithm>

using namespace wm;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    auto l = lock();
    if (!find_window(window))
        return FALSE;
    invalidate(window, rect, erase != FALSE);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
    auto l = lock();
    Window* w = find_window(window);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->has_update ? w->update : RECT{0, 0, 0, 0};
    return w->has_update ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    bool pending = false;
    {
        auto l = lock();
        Window* w = find_window(window);
        if (!w)
            return FALSE;
        pending = w->has_update;
    }
    // Calls the procedure directly, past the queue and without the lock. The BeginPaint() in the
    // procedure is what clears has_update.
    if (pending)
        call_proc(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!paint)
        return 0;
    *paint = PAINTSTRUCT{};
    bool erase = false;
    {
        auto l = lock();
        Window* w = find_window(window);
        if (!w)
            return 0;
        // The area is read and cleared in one step before any drawing, so an InvalidateRect() made
        // during the painting starts a new area and brings another WM_PAINT.
        paint->rcPaint = w->has_update ? w->update : RECT{0, 0, 0, 0};
        erase = w->erase;
        w->has_update = false;
        w->erase = false;
    }
    HDC dc = gdi_window_dc(window);
    paint->hdc = dc;
    // fErase ends up TRUE when an erase was asked for and the procedure answered WM_ERASEBKGND
    // with 0, leaving the background to the painter. If none was asked for, the message is not
    // sent.
    paint->fErase = erase && !call_proc(window, WM_ERASEBKGND, static_cast<WPARAM>(dc), 0) ? TRUE : FALSE;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc)
        gdi_release_window_dc(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND window) {
    // A window of 0 passes this check and goes on to gdi_window_dc(); a handle that names no
    // window gives 0.
    if (window && !IsWindow(window))
        return 0;
    return gdi_window_dc(window);
}

int ReleaseDC(HWND, HDC dc) {
    if (!dc)
        return 0;
    gdi_release_window_dc(dc);
    return 1;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return device_screen().width;
    case SM_CYSCREEN: return device_screen().height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 13;
    case SM_CYCAPTION: return 26;
    case SM_CXICON:
    // Multiplies before dividing to keep the fraction: at 120 dpi this gives 40, where 120 / 96
    // taken first would give 32.
    case SM_CYICON: return 32 * device_screen().dpi / 96;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16 * device_screen().dpi / 96;
    default: return 0;
    }
}
