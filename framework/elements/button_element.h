#pragma once
// The element of skin type "button": shows "#normal", "#pressed" or "#disabled", is pressed by
// the stylus and by one bound key, and reports presses, drags and clicks to its listener.
#include <string>

#include "framework/skin/element.h"
#include "framework/skin/listeners.h"

class ButtonElement : public Element {
public:
    ButtonElement();
    ~ButtonElement() override;

    void load(const Properties& properties, SkinNode node) override;
    void on_enabled_changed(bool effective_enabled) override;
    bool mouse_move(const PointerEvent& event) override;
    // Always consumed.
    bool mouse_button(const PointerEvent& event) override;
    // Consumed for the bound key only; its release clicks at the centre without a hit test.
    bool key_event(const KeyEvent& event) override;

    // Hands the caption to every "#text" below; nothing for the same text.
    void set_text(const std::u16string& caption);
    bool is_pressed() const { return pointer_pressed || key_pressed; }
    // Shows the state child of the current state ("#normal" when that one is missing).
    void update_look();
    // The common step after a press flag changed: on_press on a change, on_click on a release
    // that counts (inside the button unless skip_hit_test).
    void transition(bool was_pressed, bool cancelled, Point point, bool skip_hit_test);
    // What bind_button calls.
    void bind_listener(ButtonListener* l) { button_listener = l; }

    ButtonListener* button_listener = nullptr;  // not owned
    Element* normal_child = nullptr;            // not owned
    Element* pressed_child = nullptr;           // not owned
    Element* disabled_child = nullptr;          // not owned
    KeyCode bind_key = KeyCode::None;
    std::u16string text;
    bool pointer_pressed = false;
    bool key_pressed = false;
    Point drag_reference;
};

// The key of a skin's "bind_key" text: one of the key names, whole and case-sensitive; None
// for anything else.
KeyCode parse_bind_key(std::u16string_view name);
