// Key mapping: function keys F1..F9 are the phone keys (soft keys, talk, end, volume, * and #),
// Escape is the Back key.
#include "platform/window/x11_keys.h"

#include <X11/keysym.h>

namespace wm::x11 {

// Letters of either case give the same key: XK_a and XK_A both yield 'A', so the case of typed
// text comes only from char_from_keysym. The range tests run before the switch, which holds the
// keys without a consecutive run.
WPARAM vk_from_keysym(unsigned long ks) {
    if (ks >= XK_a && ks <= XK_z)
        return 'A' + (ks - XK_a);
    if (ks >= XK_A && ks <= XK_Z)
        return 'A' + (ks - XK_A);
    if (ks >= XK_0 && ks <= XK_9)
        return '0' + (ks - XK_0);
    // Keypad digits share the codes of the top row: XK_KP_5 yields '5'.
    if (ks >= XK_KP_0 && ks <= XK_KP_9)
        return '0' + (ks - XK_KP_0);
    if (ks >= XK_F1 && ks <= XK_F12)
        return VK_F1 + (ks - XK_F1);
    switch (ks) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    case XK_Menu: return VK_APPS;
    default: return 0;
    }
}

char16_t char_from_keysym(unsigned long ks) {
    switch (ks) {
    case XK_BackSpace: return 8;
    case XK_Tab: return 9;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Escape: return 27;
    default: break;
    }
    // Latin-1 key symbols equal their character codes. The gap from 0x7F to 0x9F holds control
    // codes and falls through to 0.
    if (ks >= 0x20 && ks <= 0x7E)
        return static_cast<char16_t>(ks);
    if (ks >= 0xA0 && ks <= 0xFF)
        return static_cast<char16_t>(ks);
    // These symbols are the code point plus 0x01000000, so 0x010020AC gives 0x20AC. The upper
    // bound keeps the result within one UTF-16 unit.
    if (ks >= 0x01000100 && ks <= 0x0100FFFF)
        return static_cast<char16_t>(ks - 0x01000000);  // Unicode key symbols
    return 0;
}

}  // namespace wm::x11
