#pragma once
// The device screen, from HKEY_LOCAL_MACHINE\Software\Orvane\Device ("ScreenWidth",
// "ScreenHeight", "ScreenDpi", "Orientation", DWORDs); a missing or zero value keeps the default.
struct DeviceScreen {
    int width;
    int height;
    int dpi;
    int orientation;
};
constexpr DeviceScreen DEFAULT_DEVICE_SCREEN{480, 640, 192, 0};
DeviceScreen device_screen();
// Stores the device screen in those values; false when the registry refuses.
bool device_set_screen(const DeviceScreen& screen);
