#pragma once
// The element of skin type "edit": a text element the user types into. While it has the input
// focus the application keeps the native edit box over it and hands every change back as a new
// text; the element itself only draws its text.
#include <string>

#include "framework/app/edit_focus.h"
#include "framework/elements/text_element.h"
#include "framework/skin/listeners.h"

class EditElement;

// Told after every change of an edit element's text.
class EditListener : public virtual ListenerBase {
public:
    virtual void on_text_changed(EditElement* edit) = 0;
};

class EditElement : public TextElement, public EditFocus {
public:
    EditElement();
    // Takes the native box away first when it is this element's.
    ~EditElement() override;

    void load(const Properties& properties, SkinNode node) override;
    void on_visible_changed(bool effective_visible) override;
    void layout_vertical() override;
    bool mouse_button(const PointerEvent& event) override;
    // Always consumed; without the focus nothing else happens.
    bool char_event(const std::u16string& character) override;
    void set_text(const std::u16string& new_text) override;

    // Opens the native box over this element unless it has it already.
    void focus();
    bool is_focused() const;

    // What the native box reads and writes.
    Point edit_position() const override { return {x, y}; }
    Point edit_size() const override { return {width, height}; }
    std::u16string edit_text() const override { return text; }
    bool edit_wraps() const override { return wrap; }
    Rgba edit_color() const override { return color; }
    Rgba edit_background_color() const override { return background_color; }
    FontHandle edit_font() const override { return font; }
    void take_edit_text(const std::u16string& box_text) override { set_text(box_text); }

    EditListener* edit_listener = nullptr;  // not owned
    Rgba background_color{0, 0, 0, 255};
};
