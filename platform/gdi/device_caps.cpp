// What the device screen reports: its size, density and rotation.
#include "platform/device_screen.h"
#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"

// The context is ignored: each call reads the device screen afresh, and an index not listed gives
// 0.
int GetDeviceCaps(HDC, int index) {
    const DeviceScreen screen = device_screen();
    switch (index) {
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    case LOGPIXELSX:
    case LOGPIXELSY: return screen.dpi;
    case BITSPIXEL: return 16;
    case PLANES: return 1;
    default: return 0;
    }
}

// A reported value outside 0 to 3 counts as 0.
int current_orientation() {
    const int orientation = device_screen().orientation;
    return orientation >= 0 && orientation <= 3 ? orientation : 0;
}
