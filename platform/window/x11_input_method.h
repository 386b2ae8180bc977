#pragma once
// Typed text from key presses through X's own input method (the local one, which needs no
// server: compose sequences and every key symbol, in the locale of the environment when it is a
// UTF-8 one, else C.UTF-8). Expects the manager's lock to be held.
#include <string>

namespace wm::x11 {

// The key event (an XEvent) belongs to the input method (a part of a compose sequence): the
// caller drops it. top is the top-level X window that has the keyboard.
bool filter_key_event(void* event, unsigned long top);
// The UTF-16 text a key press (an XKeyEvent) types; empty when it types none.
std::u16string typed_text(void* key_event, unsigned long top);
// Drops what was kept for a top-level window that goes away.
void forget_input_context(unsigned long top);
// The keyboard map changed (an XMappingEvent): later presses use the new one.
void keyboard_map_changed(void* mapping_event);

}  // namespace wm::x11
