#pragma once
// The home-page icons: small skin forms of their own, each bound to a named top-level node with
// a button that takes the stylus, a caption and (all but the plus and task icons) a delete
// marker shown in drag mode. create_icon builds one from its kind keyword.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/byte_stream.h"
#include "framework/elements/button_element.h"
#include "framework/elements/text_element.h"
#include "framework/skin/form_element.h"
#include "services/catalogs.h"

class Properties;

// The icon's top-left corner on its page, in pixels.
struct IconPosition {
    double x = 0.0;
    double y = 0.0;
};

class AppletIcon : public FormElement, public ButtonListener {
public:
    // Appends the icon's layout record: page, kind, parameter. False at the first failed write.
    virtual bool save(ByteWriter& writer, std::uint32_t page);
    virtual void set_delete_marker(bool show);
    // Whether the icon shows a delete marker in drag mode, and so may be deleted there.
    virtual bool has_delete_marker() const { return delete_marker_ != nullptr; }
    // The kind keyword, as create_icon and the layout file know it.
    virtual std::u16string_view kind() const = 0;
    // The kind's saved parameter; empty for most kinds.
    virtual std::u16string parameter() const { return {}; }

    void on_click(ButtonElement* button, const ButtonEvent& event) override;
    // What a tap on the icon's own button does.
    virtual void click() {}

    ButtonElement* button() const { return button_; }
    TextElement* caption() const { return caption_; }
    Element* delete_marker() const { return delete_marker_; }
    // The icon's centre on the page, from its position and laid-out size.
    Point centre() const;

    IconPosition position;
    // Whether the page drew the icon at its last paint; a drawn icon that changes asks the page
    // for a frame (its own tree ends at the icon, so marking it dirty reaches no further).
    bool drawn = false;

protected:
    // Loads the form node and binds the button; tavrin::NodeNotFoundInSkin or NodeNotFound.
    void load_form(const Properties& properties, std::u16string_view form, std::u16string_view button);
    // The common closing step: caption shown or not, delete marker hidden, caption text set.
    void finish(bool show_text, const std::u16string& caption_text);
    // Binds a child of root that must exist, clearing its listener.
    template <class E>
    E* bind(Element& root, std::u16string_view id) {
        E* out = nullptr;
        bind_required(out, root, id, nullptr);
        return out;
    }
    void bind_caption() { caption_ = bind<TextElement>(*button_, u"text"); }
    void bind_delete_marker() { delete_marker_ = bind<Element>(*this, u"delete"); }

    ButtonElement* button_ = nullptr;  // in the icon's own tree
    TextElement* caption_ = nullptr;
    Element* delete_marker_ = nullptr;  // null for the kinds that show none
};

// A new icon of the kind (matched whole and case-sensitively), or null for an unknown kind.
// Throws the skin exceptions when the icon's skin nodes are missing.
std::unique_ptr<AppletIcon> create_icon(std::u16string_view kind, const Properties& properties, const AppletInfo& info,
                                        bool show_text);
