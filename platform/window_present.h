#pragma once
// The seam between the window manager and the graphics device: the graphics side draws into
// 5-6-5 pixels, the window side puts them on the screen. Headless, presenting does nothing.
#include "platform/types.h"

// Implemented by the window manager.
// Copies a 5-6-5 image (pitch in bytes, top row first) into the window's client area at (x, y).
void window_present_565(HWND window, const std::uint16_t* pixels, int width, int height, int pitch_bytes, int x, int y);
// True while the window is shown on the screen (mapped); headless, while it is visible.
bool window_is_mapped(HWND window);
// Reads the window's client area back as 5-6-5 pixels (top row first, pitch = width * 2).
// False when nothing can be read (headless, unmapped).
bool window_snapshot_565(HWND window, std::uint16_t* pixels, int width, int height);

// Implemented by the graphics device.
// A device context whose drawing lands in the window (through window_present_565).
HDC gdi_window_dc(HWND window);
void gdi_release_window_dc(HDC dc);
