#pragma once
// A row of the contact list: the contact's photo in the skin's frame, its name and a check mark.
#include <vector>

#include "framework/graphics/picture.h"
#include "framework/skin/form_element.h"

struct AppletInfo;
class ImageElement;
class Properties;
class TextElement;

class ContactItem : public ListItemElement {
public:
    // tavrin::NodeNotFoundInSkin without "ContactItem", tavrin::NodeNotFound without its
    // "image", "checked" or "name". Loads the contact's photo afresh, fitted to the frame.
    ContactItem(const Properties& properties, AppletInfo entry, const std::vector<bool>& checks);

    void refresh(VListElement* list, bool is_new) override;

    Element* checked() const { return checked_; }
    TextElement* name() const { return name_; }

private:
    Element* checked_ = nullptr;     // not owned
    ImageElement* image_ = nullptr;  // not owned
    TextElement* name_ = nullptr;    // not owned
    const std::vector<bool>& checks_;
    Picture frame_;
};
