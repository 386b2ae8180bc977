#pragma once
// The element of skin type "label_edit": an edit ("#edit") with a placeholder text ("#text")
// shown while the edit is empty and an optional "clear" button, shown while it is not, that
// empties it.
#include "framework/elements/edit_element.h"
#include "framework/skin/element.h"
#include "framework/skin/listeners.h"

class ButtonElement;
class TextElement;

class LabelEditElement : public Element, public EditListener, public ButtonListener {
public:
    LabelEditElement();
    ~LabelEditElement() override;

    // tavrin::NodeNotFound when "#edit" or "#text" is missing or of another type; a "clear"
    // that is not a button counts as absent.
    void load(const Properties& properties, SkinNode node) override;
    void on_text_changed(EditElement* edit) override;
    void on_click(ButtonElement* button, const ButtonEvent& event) override;

    EditElement* edit_element = nullptr;    // not owned
    TextElement* placeholder = nullptr;     // not owned
    ButtonElement* clear_button = nullptr;  // not owned
    EditListener* text_listener = nullptr;  // not owned

private:
    void show_placeholder_or_clear();
};
