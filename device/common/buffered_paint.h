#pragma once
// Painting a simple program's window: a window's context shows only what is copied into it, so
// the picture is drawn into a 5-6-5 bitmap of the client area and copied in one go.
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

#include <functional>

// Handles WM_PAINT: draw gets the bitmap's context and the client area.
void paint_buffered(HWND window, const std::function<void(HDC, const RECT&)>& draw);
