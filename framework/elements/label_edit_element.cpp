/*
 * Ties the edit, the placeholder and the button to one condition, whether the edit's text is
 * empty, and applies it on load and after each change. A click on the button just empties the
 * edit; the edit's change notice then returns through on_text_changed, which updates both and
 * passes the notice on.
 */
#include "framework/elements/label_edit_element.h"

#include "framework/elements/button_element.h"
#include "framework/elements/text_element.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"

LabelEditElement::LabelEditElement() = default;

LabelEditElement::~LabelEditElement() = default;

void LabelEditElement::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    const std::u16string caption = properties.translate(properties.string_attribute(node, u"text", u""));
    bind_required(edit_element, *this, u"#edit", this);
    edit_element->edit_listener = this;
    placeholder = dynamic_cast<TextElement*>(find_child(u"#text"));
    if (placeholder == nullptr)
        throw_node_not_found(id, u"#text");
    placeholder->set_text(caption);
    // Reset first, so that no pointer from an earlier load is left when the skin has no such
    // button.
    clear_button = nullptr;
    bind_button(clear_button, *this, u"clear", this);
    // The skin may have given the edit a text already, so the starting state is derived too.
    show_placeholder_or_clear();
}

void LabelEditElement::show_placeholder_or_clear() {
    const bool empty = edit_element->text.empty();
    placeholder->set_visible(empty);
    if (clear_button != nullptr)
        clear_button->set_visible(!empty);
}

void LabelEditElement::on_text_changed(EditElement* edit) {
    if (edit == edit_element)
        show_placeholder_or_clear();
    if (text_listener != nullptr)
        text_listener->on_text_changed(edit);
}

void LabelEditElement::on_click(ButtonElement* button, const ButtonEvent&) {
    if (button == clear_button)
        edit_element->set_text(u"");
}
