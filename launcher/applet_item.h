#pragma once
// A row of the application and settings picker: the entry's icon (or its built-in picture),
// its name and a tick mark.
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/skin/form_element.h"

struct AppletInfo;
class IconElement;
class ImageElement;
class Properties;
class TextElement;

// The number after "image" of a built-in entry's picture node, by its type; -1 for a type with
// none. The profile's number is that of the current sound profile.
std::int32_t applet_type_index(std::u16string_view type);

class AppletItem : public ListItemElement {
public:
    // tavrin::NodeNotFoundInSkin without "AppletItem", tavrin::NodeNotFound without one of its
    // children or the picture node of a built-in entry.
    AppletItem(const Properties& properties, const AppletInfo& entry, const std::vector<bool>& checks);

    void refresh(VListElement* list, bool is_new) override;

    IconElement* icon() const { return icon_; }
    TextElement* name() const { return name_; }
    Element* checked() const { return checked_; }
    ImageElement* image() const { return image_; }

private:
    IconElement* icon_ = nullptr;    // not owned
    TextElement* name_ = nullptr;    // not owned
    Element* checked_ = nullptr;     // not owned
    ImageElement* image_ = nullptr;  // not owned
    const std::vector<bool>& checks_;
};
