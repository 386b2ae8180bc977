// The popup menu over the test skin's "Menu" form, on a headless Application: rows from a
// listener, sub-menus, disabled rows, the row of command buttons, Backspace and cancel.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/application.h"
#include "framework/elements/button_element.h"
#include "framework/elements/popup_menu.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"
#include "tests/elements/gallery_fixture.h"

namespace {

// An empty text leaves the caption to the menu, which shows the translation of the id, or the id
// itself when there is none.
MenuItem item(std::u16string id, std::u16string text = u"") { return MenuItem(std::move(id), std::move(text)); }

// Answers each command with the rows named for it (none for an unknown one) and writes the
// commands down.
class MenuScript : public MenuListener {
public:
    // "Main" holds one row of each kind: checked, separator, sub-menu, disabled and buttons. Tests
    // address these rows by their index, 0 to 4, so new rows belong at the end.
    MenuScript() {
        MenuItem alpha = item(u"Alpha", u"Alpha");
        alpha.checked = true;
        MenuItem line = item(u"Line", u"Line");
        line.separator = true;
        MenuItem gone = item(u"Gone", u"Gone");
        gone.enabled = false;
        MenuItem buttons = item(u"Command4Buttons");
        buttons.row_template = u"MenuButtons";
        menus[u"Main"] = {alpha, line, item(u"More", u"More"), gone, buttons};
        menus[u"More"] = {item(u"Back", u"Back"), item(u"Done", u"Done")};
        // These are copies, so a test that edits menus[u"Main"] later leaves "Back" and "Help" as
        // they were.
        menus[u"Back"] = menus[u"Main"];
        menus[u"Help"] = menus[u"Main"];
    }
    // Records the call before looking for rows, so commands without an entry are logged too. For
    // those, items is left as it came, and with no rows the menu closes.
    void on_menu_command(void* source, const std::u16string& command, std::u16string& caption,
                         std::vector<MenuItem>& items) override {
        sources.push_back(source);
        commands.push_back(command);
        captions.push_back(caption);
        // Uses find because operator[] would add an empty entry for each unknown command.
        const auto it = menus.find(command);
        if (it != menus.end())
            items = it->second;
    }

    std::map<std::u16string, std::vector<MenuItem>> menus;
    std::vector<std::u16string> commands;
    std::vector<std::u16string> captions;
    std::vector<void*> sources;
};

// Rows are 40 pixels high from y 272; the button row is 48 pixels high.
constexpr int LIST_TOP = 272;
constexpr int ROW_H = 40;

class PopupMenuTest : public GalleryFixture {
protected:
    // The types are unregistered before the Application is made, and a form is shown before the
    // menu is built, so the menu opens over a form already on the stack.
    void SetUp() override {
        GalleryFixture::SetUp();
        // The Application registers the standard types itself.
        unregister_standard_types();
        app = std::make_unique<Application>(u"MenuTest");
        show(u"FormTest");
        app->show_form(&form, false, false);
        // The script serves both as the source handed back with each command and as the listener
        // that answers it.
        menu = std::make_unique<PopupMenu>(&script, properties, &script, u"Menu", u"MenuElement");
    }
    void TearDown() override {
        // Every form leaves the stack before the menu is destroyed; otherwise the stack would
        // still point to a deleted menu.
        while (!app->forms_empty())
            app->close_form(app->form_stack().back().form, false);
        menu.reset();
        app.reset();
        // Undoes the unregistering in SetUp, so the base TearDown runs with the types registered.
        register_standard_types();
        GalleryFixture::TearDown();
    }
    // Looks through the whole stack by address, so a menu lying under another form counts as open
    // too.
    bool is_open() const {
        for (const FormEntry& entry : app->form_stack())
            if (entry.form == menu.get())
                return true;
        return false;
    }
    // Paints the menu, which makes the rows.
    void paint_menu() {
        menu->make_dirty();
        menu->paint_element(surface, {0, 0});
    }
    // The cast is unchecked and relies on the list holding only menu rows. Before paint_menu has
    // made the rows, at() throws.
    MenuItemElement& row(std::size_t i) { return static_cast<MenuItemElement&>(*menu->list->rows.at(i)); }
    // "(none)" tells a row without a text child from a row whose text is empty.
    std::u16string row_text(std::size_t i) {
        auto* text = dynamic_cast<TextElement*>(row(i).find_child(u"#text"));
        return text == nullptr ? u"(none)" : text->text;
    }
    // False for a hidden child and for a missing one alike; a test that must tell them apart calls
    // find_child itself.
    bool child_shown(std::size_t i, std::u16string_view id) {
        Element* child = row(i).find_child(id);
        return child != nullptr && child->visible;
    }
    // Sends press and release straight to the menu, not through the Application, with both at the
    // same point.
    void tap(int x, int y) {
        PointerEvent e{x, y, 100, true, false};
        menu->mouse_button(e);
        e.down = false;
        menu->mouse_button(e);
    }

    std::unique_ptr<Application> app;
    MenuScript script;
    std::unique_ptr<PopupMenu> menu;
};

TEST_F(PopupMenuTest, OpenShowsTheRowsTheListenerGives) {
    menu->open(u"Main", u"", true);
    ASSERT_TRUE(is_open());
    EXPECT_EQ(script.commands, std::vector<std::u16string>{u"Main"});
    EXPECT_EQ(script.captions, std::vector<std::u16string>{u"Main"});  // the key itself, untranslated
    EXPECT_EQ(script.sources.front(), &script);
    paint_menu();
    // Stops the test here if the count is wrong, since the row indices below depend on it.
    ASSERT_EQ(menu->list->rows.size(), 5u);
    EXPECT_EQ(row_text(0), u"Alpha");
    EXPECT_TRUE(child_shown(0, u"checked"));
    EXPECT_FALSE(child_shown(0, u"separator"));
    EXPECT_TRUE(child_shown(1, u"separator"));
    EXPECT_FALSE(child_shown(1, u"checked"));
    EXPECT_FALSE(child_shown(0, u"#vlist_pressed"));
    // A disabled row comes from its template with "Disabled" appended.
    EXPECT_EQ(row(3).find_child(u"checked"), nullptr);
    EXPECT_EQ(row_text(3), u"Gone");
    // The button row: no text, its three buttons bound, not selectable.
    EXPECT_EQ(row_text(4), u"(none)");
    EXPECT_NE(row(4).exit_button, nullptr);
    EXPECT_FALSE(row(4).selectable);
    EXPECT_TRUE(row(0).selectable);
    // The pixels: the check mark and the row text where the template puts them.
    EXPECT_EQ(surface.target->row(LIST_TOP + 20)[8], pixel_565(0, 255, 0));
    // The first row spans y 272 to 312, so both pixels are read at its middle, y 292.
    EXPECT_EQ(surface.target->row(LIST_TOP + 20)[33], WHITE);
}

TEST_F(PopupMenuTest, CaptionsComeFromTheLanguageUnlessGiven) {
    properties.texts[u"Main"] = u"Main menu";
    properties.texts[u"More"] = u"More things";
    script.menus[u"Main"].push_back(item(u"More"));  // no text: the translation of its id
    script.menus[u"Main"].push_back(item(u"Untranslated"));
    menu->open(u"Main", u"", true);
    EXPECT_EQ(menu->caption->text, u"Main menu");
    paint_menu();
    EXPECT_EQ(row_text(5), u"More things");
    EXPECT_EQ(row_text(6), u"Untranslated");
    // The translation "Main menu" is still set, so this shows that a given caption wins over it.
    menu->open(u"Main", u"Given", true);
    EXPECT_EQ(menu->caption->text, u"Given");
}

TEST_F(PopupMenuTest, PickedRowsOpenSubMenusAndCommandsCloseTheMenu) {
    menu->open(u"Main", u"", true);
    paint_menu();
    // y is 272 + 80 + 10 = 362, inside the third row, which spans 352 to 392.
    tap(100, LIST_TOP + 2 * ROW_H + 10);  // "More"
    EXPECT_EQ(script.commands.back(), u"More");
    EXPECT_EQ(script.captions.back(), u"More");
    ASSERT_TRUE(is_open());
    // The sub-menu opens in the same menu object. Its rows exist only after a paint, so the next
    // tap needs this one first.
    paint_menu();
    ASSERT_EQ(menu->list->rows.size(), 2u);
    EXPECT_EQ(row_text(1), u"Done");
    tap(100, LIST_TOP + ROW_H + 10);  // "Done" gives no rows
    EXPECT_EQ(script.commands.back(), u"Done");
    EXPECT_FALSE(is_open());
}

TEST_F(PopupMenuTest, DisabledRowsIgnoreTaps) {
    menu->open(u"Main", u"", true);
    paint_menu();
    // y is 402, inside the fourth row, "Gone", at 392 to 432. The log keeps only the command from
    // opening, so no second one was sent.
    tap(100, LIST_TOP + 3 * ROW_H + 10);
    EXPECT_EQ(script.commands, std::vector<std::u16string>{u"Main"});
    EXPECT_TRUE(is_open());
}

TEST_F(PopupMenuTest, TheSameIdsRefillInPlaceUnlessShownAnew) {
    menu->open(u"Main", u"", true);
    paint_menu();
    ListItemElement* first = menu->list->rows.front().get();
    script.menus[u"Main"][0].text = u"Renamed";
    menu->open(u"Main", u"", false);
    EXPECT_EQ(menu->list->rows.front().get(), first);  // the count was not set again
    EXPECT_EQ(row_text(0), u"Renamed");
    EXPECT_TRUE(menu->panel->visible);
    menu->open(u"Main", u"", true);
    EXPECT_TRUE(menu->list->rows.empty());  // new rows at the next refill
}

TEST_F(PopupMenuTest, RowButtonsReachTheListenerWhileTheirRowIsReplaced) {
    struct Case {
        const char* name;
        int x;
        const char16_t* command;
        bool open_after;
    };
    // "Exit" closes the menu (its rows are dropped); "Help" answers the same rows again (they
    // are refilled in place); "Minimize" gives none either.
    const Case cases[] = {
        {"Exit", 400, u"Exit", false},
        {"Help", 40, u"Help", true},
        {"Minimize", 240, u"Minimize", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu->open(u"Main", u"", true);
        paint_menu();
        // y is 272 + 160 + 20 = 452, inside the button row at 432 to 480; x alone picks the
        // button.
        tap(c.x, LIST_TOP + 4 * ROW_H + 20);
        EXPECT_EQ(script.commands.back(), c.command);
        EXPECT_EQ(script.captions.back(), c.command);  // the button's text, as given
        EXPECT_EQ(is_open(), c.open_after);
        // Also paints after the menu has closed and dropped its rows, where a leftover pointer to
        // the clicked row or button would show.
        paint_menu();
        if (c.open_after) {
            EXPECT_EQ(menu->list->rows.size(), 5u);
        }
        // "Help" leaves the menu open, so it is closed here to let each case begin with a fresh
        // opening.
        app->close_form(menu.get(), false);
    }
}

TEST_F(PopupMenuTest, BackspaceAndTheCancelButtonCancelOnce) {
    for (const bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "Backspace" : "cancel button");
        script.commands.clear();
        menu->open(u"Main", u"", true);
        if (by_key)
            EXPECT_TRUE(menu->key_event({KeyCode::Backspace, true, true}));
        else
            tap(100, 620);
        // An empty command stands for the cancel. Exactly one may follow "Main", so closing the
        // menu must not report it again.
        EXPECT_EQ(script.commands, (std::vector<std::u16string>{u"Main", u""}));
        EXPECT_FALSE(is_open());
    }
}

TEST_F(PopupMenuTest, MissingNodesAreReported) {
    try {
        // The form exists but lacks its list, so the constructor throws and names both the form
        // and the missing child.
        PopupMenu broken(nullptr, properties, &script, u"MenuNoList", u"MenuElement");
        FAIL() << "no exception";
    } catch (const tavrin::NodeNotFound& e) {
        EXPECT_EQ(e.parent_id, u"MenuNoList");
        EXPECT_EQ(e.child_id, u"vlist");
    }
    EXPECT_THROW(PopupMenu(nullptr, properties, &script, u"NoSuchMenu", u"MenuElement"), tavrin::NodeNotFoundInSkin);
    // A missing row template passes the constructor and open; it is noticed only when painting
    // makes the rows.
    PopupMenu no_rows(nullptr, properties, &script, u"Menu", u"NoSuchRow");
    no_rows.open(u"Main", u"", true);
    try {
        no_rows.paint_element(surface, {0, 0});
        FAIL() << "no exception";
    } catch (const tavrin::NodeNotFoundInSkin& e) {
        EXPECT_EQ(e.name, u"NoSuchRow");
    }
    // The failed paint leaves this local menu on the stack. Without this call TearDown would reach
    // a menu that no longer exists.
    app->close_form(&no_rows, false);
}

}  // namespace
