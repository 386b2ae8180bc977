#pragma once
// X key symbols to the phone's virtual keys and to typed characters.
#include "platform/window/window.h"

namespace wm::x11 {

// 0 for keys the phone does not have.
WPARAM vk_from_keysym(unsigned long keysym);
// The UTF-16 character a key symbol types; 0 when it types none.
char16_t char_from_keysym(unsigned long keysym);

}  // namespace wm::x11
