/*
 * Merges a stylus press and a key press into one pressed state and turns its changes into listener
 * calls. Each input handler notes the old state, sets its own flag and calls transition, which
 * reports a change, updates the look and then decides on a click. Letting go of one source while
 * the other still holds is therefore no change and no click.
 */
#include "framework/elements/button_element.h"

#include <string>

#include "framework/skin/properties.h"

KeyCode parse_bind_key(std::u16string_view name) {
    std::string narrow;
    for (const char16_t c : name) {
        // Tested before the narrowing, which would otherwise turn U+0141 into 0x41, the letter A.
        if (c == 0 || c > 0x7F)
            return KeyCode::None;  // every key name is plain ASCII
        narrow += static_cast<char>(c);
    }
    return key_code_from_name(narrow).value_or(KeyCode::None);
}

ButtonElement::ButtonElement() = default;

ButtonElement::~ButtonElement() = default;

void ButtonElement::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    normal_child = find_child(u"#normal");
    pressed_child = find_child(u"#pressed");
    disabled_child = find_child(u"#disabled");
    bind_key = parse_bind_key(properties.string_attribute(node, u"bind_key", u""));
    set_text(properties.translate(properties.string_attribute(node, u"text", u"")));
    update_look();
}

void ButtonElement::set_text(const std::u16string& caption) {
    if (caption == text)
        return;
    text = caption;
    set_text_by_id(u"#text", text);
}

void ButtonElement::update_look() {
    // Disabled wins over pressed, so a button disabled while held shows its disabled child at
    // once.
    Element* chosen = !effectively_enabled() ? disabled_child : is_pressed() ? pressed_child : normal_child;
    if (chosen == nullptr)
        chosen = normal_child;
    for (Element* state : {disabled_child, normal_child, pressed_child})
        if (state != nullptr)
            state->set_visible(state == chosen);
}

void ButtonElement::on_enabled_changed(bool effective_enabled) {
    Element::on_enabled_changed(effective_enabled);
    update_look();
}

void ButtonElement::transition(bool was_pressed, bool cancelled, Point point, bool skip_hit_test) {
    // A release on a disabled button still reaches on_press, marked as cancelled, but never
    // becomes a click.
    if (!effectively_enabled())
        cancelled = true;
    const bool now = is_pressed();
    if (was_pressed != now) {
        if (button_listener != nullptr)
            button_listener->on_press(this, {point.x, point.y, cancelled});
        update_look();
    }
    if (!was_pressed || now || cancelled)
        return;
    if (!skip_hit_test && !hit_test(point))
        return;
    if (button_listener != nullptr)
        button_listener->on_click(this, {point.x, point.y, true});
}

bool ButtonElement::mouse_button(const PointerEvent& event) {
    const bool was = is_pressed();
    pointer_pressed = event.down;
    drag_reference = {event.x, event.y};
    // The listener gets a drag of zero length at the press point before it hears on_press.
    if (pointer_pressed && button_listener != nullptr) {
        ButtonDragEvent start{event.x, event.y, 0, 0, 0, 0};
        button_listener->on_drag(this, start);
    }
    transition(was, event.cancelled, {event.x, event.y}, false);
    return true;
}

bool ButtonElement::mouse_move(const PointerEvent& event) {
    if (!pointer_pressed)
        return false;
    ButtonDragEvent record{event.x, event.y, event.x - drag_reference.x, event.y - drag_reference.y, 0, 0};
    if (button_listener != nullptr)
        button_listener->on_drag(this, record);
    // What the listener puts into the carry returns with the next move: from 100 to 107 the delta
    // is 7, a carry of 2 sets the reference to 105, and a move to 110 then gives 5.
    drag_reference = {event.x - record.carry_x, event.y - record.carry_y};
    return true;
}

bool ButtonElement::key_event(const KeyEvent& event) {
    // Without the test for None, a button with no bound key would consume events whose key is
    // None.
    if (bind_key == KeyCode::None || bind_key != event.key)
        return false;
    const bool was = is_pressed();
    key_pressed = event.down;
    const Point centre{x + static_cast<std::int32_t>(width * 0.5), y + static_cast<std::int32_t>(height * 0.5)};
    transition(was, false, centre, true);
    return true;
}
