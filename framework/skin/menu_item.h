#pragma once
// One row of a popup menu, as the menu's listener hands it over. Items are copied by value.
#include <string>
#include <utility>

struct MenuItem {
    MenuItem(std::u16string item_id, std::u16string item_text) : id(std::move(item_id)), text(std::move(item_text)) {}

    std::u16string id;            // passed back to the listener when the row is picked
    std::u16string text;          // empty shows the translation of id
    std::u16string row_template;  // skin node of the row; empty means the menu's row template
    bool enabled = true;
    bool separator = false;
    bool checked = false;
};
