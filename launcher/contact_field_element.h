#pragma once
// A field row of the contact card: the value, the kind's name, its icon, and the buttons that
// write a text message to a number or call, write to or open the field.
#include <cstdint>

#include "framework/skin/form_element.h"
#include "framework/skin/listeners.h"

class ButtonElement;
class FormContact;
class MultiNodeElement;
class TextElement;
struct ContactField;

// The icon frame of a field kind: 0 mobile, 1 other telephones, 2 e-mail, 3 web page, else 7.
std::int32_t contact_field_icon_class(std::int32_t kind);

class ContactFieldElement : public ListItemElement, public ButtonListener {
public:
    // tavrin::NodeNotFoundInSkin without "ContactFieldElement", tavrin::NodeNotFound without
    // one of its children.
    explicit ContactFieldElement(FormContact& form);

    void refresh(VListElement* list, bool is_new) override;
    void on_click(ButtonElement* button, const ButtonEvent& event) override;

    TextElement* big() const { return big_; }
    TextElement* small() const { return small_; }
    ButtonElement* sms() const { return sms_; }
    ButtonElement* action() const { return action_; }

private:
    const ContactField* field() const;

    TextElement* big_ = nullptr;           // not owned
    TextElement* small_ = nullptr;         // not owned
    MultiNodeElement* icons_n_ = nullptr;  // not owned
    MultiNodeElement* icons_p_ = nullptr;  // not owned
    ButtonElement* sms_ = nullptr;         // not owned
    ButtonElement* action_ = nullptr;      // not owned
    FormContact& form_;
};
