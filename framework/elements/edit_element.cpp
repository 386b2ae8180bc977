/*
 * Keeps the application's record of the focused edit in step with this element: a click, a new
 * text, a vertical layout or hiding may each give, renew or withdraw the focus. The focus is not
 * stored here; is_focused compares the application's current owner with this object, so without an
 * application no element is focused.
 */
#include "framework/elements/edit_element.h"

#include "framework/app/application.h"
#include "framework/skin/properties.h"

namespace {

// The box's new owner, or none; nothing without a running application (a skin loaded by a
// tool or a test).
void give_edit_focus(EditFocus* element) {
    if (Application* app = Application::instance())
        app->set_edit_focus(element, true);
}

}  // namespace

EditElement::EditElement() = default;

EditElement::~EditElement() {
    // Otherwise the application would go on naming a destroyed object as its focused edit.
    if (is_focused())
        give_edit_focus(nullptr);
}

void EditElement::load(const Properties& properties, SkinNode node) {
    TextElement::load(properties, node);
    background_color = properties.color_attribute(node, u"background_color", Rgba{0, 0, 0, 255});
}

bool EditElement::is_focused() const {
    const Application* app = Application::instance();
    return app != nullptr && app->focused_edit() == this;
}

void EditElement::focus() {
    if (!is_focused())
        give_edit_focus(this);
}

bool EditElement::mouse_button(const PointerEvent& event) {
    if (event.down)
        focus();
    return Element::mouse_button(event);
}

void EditElement::set_text(const std::u16string& new_text) {
    // An equal text ends here, so a listener or box that hands back the current text starts no
    // loop.
    if (new_text == text)
        return;
    TextElement::set_text(new_text);
    // Calls past the check in focus(), which would do nothing for an element that already has the
    // focus.
    if (is_focused())
        give_edit_focus(this);
    if (edit_listener != nullptr)
        edit_listener->on_text_changed(this);
}

void EditElement::on_visible_changed(bool effective_visible) {
    TextElement::on_visible_changed(effective_visible);
    if (!effective_visible && is_focused())
        give_edit_focus(nullptr);
}

void EditElement::layout_vertical() {
    TextElement::layout_vertical();
    if (is_focused())
        give_edit_focus(this);
}

bool EditElement::char_event(const std::u16string& character) {
    if (character.empty() || !is_focused())
        return true;
    invalidate_layout();
    if (edit_listener != nullptr)
        edit_listener->on_text_changed(this);
    return true;
}
