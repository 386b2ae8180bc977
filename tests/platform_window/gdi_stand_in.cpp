// The window manager's tests run without the graphics device: window device contexts are 0.
#include "platform/window_present.h"

__attribute__((weak)) HDC gdi_window_dc(HWND) { return 0; }
__attribute__((weak)) void gdi_release_window_dc(HDC) {}
