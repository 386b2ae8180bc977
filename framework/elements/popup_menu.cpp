#include "framework/elements/popup_menu.h"

#include <utility>

#include "framework/app/application.h"
#include "framework/elements/button_element.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"
#include "framework/skin/properties.h"

namespace {

// The row id whose row shows command buttons instead of a text.
constexpr char16_t COMMAND_BUTTONS[] = u"Command4Buttons";

// A child of the id whose listener is cleared, or null.
Element* unlisten(Element& root, std::u16string_view id) {
    Element* child = root.find_child(id);
    if (child != nullptr)
        child->listener = nullptr;
    return child;
}

// Same ids at the same places: the menu on screen can keep its rows.
bool same_rows(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id)
            return false;
    return true;
}

}  // namespace

PopupMenu::PopupMenu(void* source_value, Properties& properties, MenuListener* listener, std::u16string form_name,
                     std::u16string row_template_name)
    : SkinListener(properties),
      source(source_value),
      menu_form(std::move(form_name)),
      row_template(std::move(row_template_name)),
      menu_listener(listener) {
    // Runs after the initializers because it reads menu_form. Called from a constructor, it is
    // PopupMenu's own version that runs, even for a derived class.
    reload_skin(properties);
}

PopupMenu::~PopupMenu() = default;

void PopupMenu::reload_skin(Properties& new_properties) {
    // These point into the tree about to be replaced; cleared first, they are not left at old
    // elements if the reload throws.
    list = nullptr;
    cancel_button = nullptr;
    panel = nullptr;
    caption = nullptr;
    if (!reload(new_properties, menu_form))
        throw_node_not_found_in_skin(menu_form);
    panel = unlisten(*this, u"panel");
    if (panel == nullptr)
        throw_node_not_found(id, u"panel");
    caption = dynamic_cast<TextElement*>(unlisten(*this, u"caption"));
    list = dynamic_cast<VListElement*>(find_child(u"vlist"));
    if (list == nullptr)
        throw_node_not_found(id, u"vlist");
    list->set_provider(this);
    bind_button(cancel_button, *this, u"cancel", this);
}

void PopupMenu::open(const std::u16string& menu_name, const std::u16string& caption_text, bool show) {
    std::u16string shown_caption = caption_text.empty() ? properties->translate(menu_name) : caption_text;
    std::vector<MenuItem> fetched;
    menu_listener->on_menu_command(source, menu_name, shown_caption, fetched);
    // After the swap fetched holds the previous rows, which the comparison below relies on.
    items.swap(fetched);
    // Holds when an answer changes, say, just a checked mark: the ids match, so the rows are
    // refreshed in place and the panel stays up. A first showing or an empty answer takes the full
    // path.
    const bool unchanged = !show && !items.empty() && same_rows(items, fetched);
    if (caption != nullptr)
        caption->set_text(shown_caption);
    if (unchanged) {
        list->refresh_all();
        return;
    }
    // Hidden before the rows change, so that the animation at the end brings the panel up with the
    // new ones.
    panel->set_visible(false);
    list->set_count(static_cast<std::int32_t>(items.size()));
    Application* app = Application::instance();
    // An empty answer closes the form with the panel still hidden; the next open that has rows
    // shows it again.
    if (items.empty()) {
        if (app != nullptr)
            app->close_form(this, true);
        return;
    }
    if (app != nullptr) {
        if (show)
            app->show_form(this, true, true);
        else
            app->size_form(this);
    }
    panel->set_visible_animated(true);
}

void PopupMenu::cancel() {
    std::u16string no_caption;
    // The answer to a cancel is ignored: the menu closes even if the listener fills in rows.
    std::vector<MenuItem> discarded;
    menu_listener->on_menu_command(source, u"", no_caption, discarded);
    if (Application* app = Application::instance())
        app->close_form(this, true);
}

bool PopupMenu::key_event(const KeyEvent& event) {
    if (event.key == KeyCode::Backspace && event.down) {
        cancel();
        return true;
    }
    return FormElement::key_event(event);
}

void PopupMenu::on_select(VListElement*, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return;
    // A copy, because open replaces items while its arguments still refer to this row's id and
    // text.
    const MenuItem item = items[static_cast<std::size_t>(index)];
    if (item.enabled)
        open(item.id, item.text, false);
}

std::unique_ptr<ListItemElement> PopupMenu::create_item(VListElement*, std::int32_t) {
    return std::make_unique<MenuItemElement>(this);
}

void PopupMenu::on_click(ButtonElement*, const ButtonEvent&) { cancel(); }

void MenuItemElement::refresh(VListElement*, bool) {
    if (index < 0 || static_cast<std::size_t>(index) >= popup->items.size())
        return;
    const MenuItem item = popup->items[static_cast<std::size_t>(index)];
    // A row's own template wins over the menu's. A disabled row with template "Row" loads the node
    // "RowDisabled", so the skin needs both nodes.
    std::u16string node = item.row_template.empty() ? popup->row_template : item.row_template;
    if (!item.enabled)
        node += u"Disabled";
    const Properties& properties = *popup->properties;
    if (!reload(properties, node))
        throw_node_not_found_in_skin(node);
    if (item.id != COMMAND_BUTTONS)
        set_text_by_id(u"#text", item.text.empty() ? properties.translate(item.id) : item.text);
    if (Element* separator = unlisten(*this, u"separator"))
        separator->set_visible(item.separator);
    if (Element* checked = unlisten(*this, u"checked"))
        checked->set_visible(item.checked);
    // A row can be refreshed more than once, and the reload above has replaced the elements these
    // pointed to.
    help_button = minimize_button = exit_button = nullptr;
    bind_button(help_button, *this, u"Help", this);
    bind_button(minimize_button, *this, u"Minimize", this);
    bind_button(exit_button, *this, u"Exit", this);
    // Only a row with all three buttons is not selectable, leaving its clicks to them; with two of
    // the three it can still be picked.
    selectable = help_button == nullptr || minimize_button == nullptr || exit_button == nullptr;
}

void MenuItemElement::on_click(ButtonElement* button, const ButtonEvent&) {
    // The button's text becomes the caption of the next rows; if it is empty, open translates the
    // id instead.
    popup->open(button->id, button->text, false);
}
