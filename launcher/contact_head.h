#pragma once
// The head row of the contact card: the names, the company and the photo in the skin's frame.
#include "framework/graphics/picture.h"
#include "framework/skin/form_element.h"

class FormContact;
class ImageElement;
class TextElement;

class ContactHead : public ListItemElement {
public:
    // tavrin::NodeNotFoundInSkin without "ContactHead", tavrin::NodeNotFound without one of
    // its children.
    explicit ContactHead(FormContact& form);

    void refresh(VListElement* list, bool is_new) override;

    TextElement* first_name() const { return first_name_; }
    TextElement* company() const { return company_; }

private:
    TextElement* first_name_ = nullptr;  // not owned
    TextElement* last_name_ = nullptr;   // not owned
    TextElement* company_ = nullptr;     // not owned
    FormContact& form_;
    ImageElement* photo_ = nullptr;  // not owned
    Picture frame_;
};
