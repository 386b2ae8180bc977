#pragma once
// The seam between the graphics device and the window manager above it. The graphics device
// draws into 5-6-5 pixels and hands out the device contexts of windows; the window manager
// registers how those pixels reach the screen. Until it has, windows show nothing and read
// back nothing.
#include "platform/types.h"

#include <cstdint>

struct WindowPresenter {
    // Copies a 5-6-5 image (pitch in bytes, top row first) into the window's client area at
    // (x, y).
    void (*present)(HWND window, const std::uint16_t* pixels, int width, int height, int pitch_bytes, int x, int y);
    // Reads the window's client area back as 5-6-5 pixels (top row first, pitch = width * 2).
    // False when nothing can be read (headless, unmapped).
    bool (*snapshot)(HWND window, std::uint16_t* pixels, int width, int height);
    // True while the window is shown on the screen (mapped); headless, while it is visible.
    bool (*is_mapped)(HWND window);
};

// Implemented by the graphics device.
// The presenter stays registered for the rest of the process; null takes it back.
void gdi_register_window_presenter(const WindowPresenter* presenter);
// A device context whose drawing lands in the window (through the registered presenter).
HDC gdi_window_dc(HWND window);
void gdi_release_window_dc(HDC dc);

// Implemented by the window manager, which registers them as its presenter.
void window_present_565(HWND window, const std::uint16_t* pixels, int width, int height, int pitch_bytes, int x, int y);
bool window_is_mapped(HWND window);
bool window_snapshot_565(HWND window, std::uint16_t* pixels, int width, int height);
