// Device contexts of windows: what is copied into them is shown in the window.
#include "platform/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window_present.h"

namespace {
const WindowSink window_sink{&window_present_565, &window_snapshot_565};
}  // namespace

HDC gdi_window_dc(HWND window) { return gdi_create_window_dc(window, &window_sink); }

void gdi_release_window_dc(HDC dc) { DeleteDC(dc); }
