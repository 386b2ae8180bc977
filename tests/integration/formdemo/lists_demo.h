#pragma once
// The demo's lists, menu and ruler. Every vlist whose id is "list" and a number gets that many
// rows from the skin node "DemoRow" ("Row N" in "#text"); "btnMenu" opens a popup menu; a form
// with a "ruler_button" gets a ruler of A to Z. Recorded, one line each:
//   "select ID N"                     a row picked by a tap or by Enter
//   "fling ID V FIRST OFFSET"         the stylus left the list: its speed, first row and offset
//   "rest ID FIRST OFFSET ALIVE"      the list stopped moving: first row, offset, rows alive
//   "menu COMMAND"                    what the menu asked its listener (empty for a cancel)
//   "ruler INDEX LETTER held|released"
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/elements/alphabet_ruler.h"
#include "framework/elements/button_element.h"
#include "framework/elements/popup_menu.h"
#include "framework/elements/vlist_element.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"
#include "platform/utf8.h"
#include "tests/integration/demo_record.h"

class DemoRow : public ListItemElement {
public:
    explicit DemoRow(const Properties& properties) : properties_(properties) {}
    void refresh(VListElement*, bool is_new) override {
        if (is_new)
            reload(properties_, u"DemoRow");
        set_text_by_id(u"#text", from_utf8("Row " + std::to_string(index)));
    }

private:
    const Properties& properties_;
};

class ListsDemo : public ButtonListener, public MenuListener, public ListItemProvider, public SignalListener {
public:
    explicit ListsDemo(DemoRecord& record) : record_(record) {}

    // After the form's other buttons were bound: the lists, "btnMenu" and the ruler.
    void bind(Element& form, Properties& properties) {
        properties_ = &properties;
        find_lists(form);
        ButtonElement* menu_button = nullptr;
        if (bind_button(menu_button, form, u"btnMenu", this) && properties.find_named_node(u"Menu"))
            menu_ = std::make_unique<PopupMenu>(this, properties, this, u"Menu", u"MenuElement");
        if (form.find_child(u"ruler_button") != nullptr) {
            ruler_.bind(form, properties);
            std::vector<std::u16string> letters;
            for (char16_t c = u'A'; c <= u'Z'; ++c)
                push_unique_last(letters, std::u16string(1, c));
            ruler_.set_letters(letters);
        }
    }

    // After the form handled a press or a release.
    void after_button() {
        for (Watched& w : lists_) {
            const bool active = w.list->tracker.active;
            if (w.active && !active)
                record_.line("fling " + to_utf8(w.list->id) + " " + std::to_string(whole(w.list->velocity)) + " " +
                             place(*w.list));
            w.active = active;
        }
    }

    // After every frame's step.
    void after_frame() {
        for (Watched& w : lists_) {
            const VListElement& list = *w.list;
            const bool moving = list.velocity != 0.0 || list.offset != w.offset || list.tracker.active;
            if (w.moving && !moving)
                record_.line("rest " + to_utf8(list.id) + " " + place(list) + " " + std::to_string(list.rows.size()));
            w.moving = moving;
            w.offset = list.offset;
        }
    }

    void on_click(ButtonElement*, const ButtonEvent&) override {
        if (menu_)
            menu_->open(u"Main", u"", true);
    }
    void on_menu_command(void*, const std::u16string& command, std::u16string&, std::vector<MenuItem>& items) override {
        record_.line("menu " + to_utf8(command));
        if (command == u"Main" || command == u"Back")
            items = main_menu();
        else if (command == u"More")
            items = {MenuItem(u"Back", u"Back"), MenuItem(u"Done", u"Done")};
    }
    std::unique_ptr<ListItemElement> create_item(VListElement*, std::int32_t) override {
        return std::make_unique<DemoRow>(*properties_);
    }
    void on_select(VListElement* list, std::int32_t index) override {
        record_.line("select " + to_utf8(list->id) + " " + std::to_string(index));
    }
    void on_signal(void*, void* report) override {
        const auto& r = *static_cast<const RulerReport*>(report);
        record_.line("ruler " + std::to_string(r.index) + " " + to_utf8(r.letter) + (r.held ? " held" : " released"));
    }

private:
    struct Watched {
        VListElement* list;
        double offset = 0.0;
        bool active = false;
        bool moving = false;
    };

    static int whole(double v) { return static_cast<int>(std::floor(v)); }
    static std::string place(const VListElement& list) {
        return std::to_string(list.before_index + 1) + " " + std::to_string(whole(list.offset));
    }
    static std::vector<MenuItem> main_menu() {
        MenuItem alpha(u"Alpha", u"Alpha");
        alpha.checked = true;
        MenuItem line(u"Line", u"Line");
        line.separator = true;
        MenuItem gone(u"Gone", u"Gone");
        gone.enabled = false;
        MenuItem buttons(u"Command4Buttons", u"");
        buttons.row_template = u"MenuButtons";
        return {alpha, line, MenuItem(u"More", u"More"), gone, buttons};
    }
    void find_lists(Element& root) {
        for (const std::unique_ptr<Element>& child : root.children) {
            auto* list = dynamic_cast<VListElement*>(child.get());
            const std::string id = list != nullptr ? to_utf8(list->id) : std::string();
            if (id.size() > 4 && id.size() <= 13 && id.rfind("list", 0) == 0 &&
                id.find_first_not_of("0123456789", 4) == std::string::npos) {
                lists_.push_back({list});
                list->set_provider(this);
                list->set_count(std::stoi(id.substr(4)));
            }
            find_lists(*child);
        }
    }

    DemoRecord& record_;
    Properties* properties_ = nullptr;
    std::vector<Watched> lists_;
    std::unique_ptr<PopupMenu> menu_;
    AlphabetRuler ruler_{this, u"AlphabetRulerText"};
};
