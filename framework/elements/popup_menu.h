#pragma once
// The skinned popup menu: an overlay form with a panel, an optional caption, a virtual list of
// rows and an optional cancel button. Its owner, a MenuListener, answers each menu name or
// picked row with the rows to show next, or with none, which closes the menu.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/skin/form_element.h"
#include "framework/skin/listeners.h"
#include "framework/skin/menu_item.h"

class ButtonElement;
class TextElement;

class MenuListener {
public:
    virtual ~MenuListener() = default;
    // command is a menu name, a row id, a row button's id, or empty for a cancel; caption is the
    // text above the rows (in and out); items comes empty and is filled with the rows to show.
    virtual void on_menu_command(void* source, const std::u16string& command, std::u16string& caption,
                                 std::vector<MenuItem>& items) = 0;
};

class PopupMenu : public SkinListener, public FormElement, public ListItemProvider, public ButtonListener {
public:
    // Binds at once. source comes back with every call to the listener.
    PopupMenu(void* source, Properties& properties, MenuListener* listener, std::u16string form_name,
              std::u16string row_template);
    ~PopupMenu() override;

    // Fetches the rows of a menu name: show opens the menu as a new overlay, otherwise the rows
    // of the open menu are replaced.
    void open(const std::u16string& menu_name, const std::u16string& caption_text, bool show);
    // The listener hears an empty command and the menu closes.
    void cancel();

    // tavrin::NodeNotFoundInSkin without the form node, tavrin::NodeNotFound without "panel" or
    // "vlist".
    void reload_skin(Properties& properties) override;
    // Backspace cancels; every other key goes to the form's children.
    bool key_event(const KeyEvent& event) override;
    void on_select(VListElement* list, std::int32_t index) override;
    std::unique_ptr<ListItemElement> create_item(VListElement* list, std::int32_t index) override;
    // The cancel button.
    void on_click(ButtonElement* button, const ButtonEvent& event) override;

    void* source;  // opaque
    std::u16string menu_form;
    std::u16string row_template;
    VListElement* list = nullptr;            // not owned; part of the form's tree
    ButtonElement* cancel_button = nullptr;  // not owned; may be null
    Element* panel = nullptr;                // not owned
    TextElement* caption = nullptr;          // not owned; may be null
    MenuListener* menu_listener;             // not owned
    std::vector<MenuItem> items;
};

// One row of a popup menu, loaded from the row's template node.
class MenuItemElement : public ListItemElement, public ButtonListener {
public:
    explicit MenuItemElement(PopupMenu* owner) : popup(owner) {}

    // tavrin::NodeNotFoundInSkin without the template node.
    void refresh(VListElement* list, bool is_new) override;
    // A row button: the listener hears the button's id.
    void on_click(ButtonElement* button, const ButtonEvent& event) override;

    PopupMenu* popup;  // not owned
    ButtonElement* help_button = nullptr;
    ButtonElement* minimize_button = nullptr;
    ButtonElement* exit_button = nullptr;
};
