#pragma once
// The input panel (SIP) of this process: a soft keyboard across the bottom of the screen that
// never takes the focus and types into the focused window, and the small corner button that
// raises and lowers it while a window asks for it.
#include "platform/window/window.h"

namespace wm {

// Raises or lowers the panel for the window that asks (its owner, with which it goes; 0 for
// none); every top-level window of the process gets WM_SETTINGCHANGE with SPI_SETSIPINFO when
// that changes its state.
void set_input_panel(bool up, HWND owner);
bool input_panel_up();
// Where the panel stands on the screen while it is up.
RECT input_panel_rect();
// A window asks for the corner button (SHFullScreen with SHFS_SHOWSIPBUTTON) or gives it up
// (SHFS_HIDESIPBUTTON); the button shows while a window that asked for it exists.
void want_input_panel_button(HWND window, bool wanted);

// What a key of the panel types.
struct PanelKey {
    const char16_t* label;
    WPARAM vk;    // sent as a key press (the character follows from it); 0 for none
    char16_t ch;  // sent as WM_CHAR when vk is 0
    int units;    // width in tenths of the screen
};
// The key under a point of the panel's client area; null for none.
const PanelKey* panel_key_at(int x, int y);

}  // namespace wm
