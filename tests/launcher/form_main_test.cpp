// The home form: what picked catalog entries become, the grid for the screen, the menus and
// their commands, the keys, and re-binding after a skin choice.
#include <filesystem>
#include <map>

#include "foundation/conversions.h"
#include "foundation/paths.h"
#include "framework/elements/multinode_element.h"
#include "framework/skin/skin_choice.h"
#include "tests/launcher/shell_fixture.h"

namespace {

// Checks the home form at two levels. choose_picked_icon and grid_for are plain functions tested
// with tables, the first against the fixed paths and keys given here. The other tests call build
// for a live form and drive it through menu commands, service events, keys and skin reloads. They
// read the results from the icon page, the services, the registry and pages.db, the file from
// which the pages come back when a skin is bound again.
PickLookups lookups() {
    PickLookups l;
    l.power_settings_key = u"cplmain.cpl,3";
    l.memory_settings_key = u"cplmain.cpl,4";
    l.clock_settings_key = u"cplmain.cpl,5";
    l.calendar_path = u"\\windows\\poutlook.exe";
    l.activesync_path = u"\\windows\\repllog.exe";
    l.camera_path = u"\\windows\\camera.exe";
    l.browser_path = u"\\windows\\iexplore.exe";
    // The calendar and contacts shortcuts both start poutlook.exe, so the target cannot tell them
    // apart; this command does, being calendar for one shortcut and empty for others.
    l.shortcut_command = [](const std::u16string& shortcut) {
        return shortcut == u"\\windows\\start menu\\calendar.lnk" ? u"calendar" : u"";
    };
    return l;
}

// All entries are named Entry, so a case can tell an info handed on with its name from one
// renamed, such as Battery.
AppletInfo entry(std::u16string type, std::u16string target, std::u16string shortcut = u"", std::u16string key = u"") {
    AppletInfo info;
    info.type = std::move(type);
    info.target_path = std::move(target);
    info.shortcut_path = std::move(shortcut);
    info.settings_key = std::move(key);
    info.name = u"Entry";
    return info;
}

TEST(PickedIcon, EachEntryBecomesTheIconOfTheFirstMatchingRow) {
    struct Case {
        const char* what;
        std::u16string key;
        AppletInfo entry;
        std::u16string kind;
        std::u16string name;  // of the info handed to the icon
    };
    // The key is the catalog of the pick, and the entry's type can differ from it: a phone entry
    // comes under link, the sound profile under setting. Applets match by the whole key, so
    // cplmain.cpl,3 gives battery while cplmain.cpl,9 stays a setting.
    const Case cases[] = {
        {"the calendar's own shortcut", u"link",
         entry(u"link", u"\\windows\\poutlook.exe", u"\\windows\\start menu\\calendar.lnk"), u"calendar", u"Calendar"},
        {"the contacts shortcut of the same program", u"link",
         entry(u"link", u"\\windows\\poutlook.exe", u"\\windows\\start menu\\contacts.lnk"), u"link", u"Entry"},
        {"a phone entry", u"link", entry(u"phone", u"\\windows\\cprog.exe"), u"phone", u"Entry"},
        {"an e-mail entry", u"link", entry(u"email", u"\\windows\\tmail.exe"), u"email", u"Entry"},
        {"ActiveSync", u"link", entry(u"link", u"\\windows\\repllog.exe"), u"activesync", u"ActiveSync"},
        {"the camera", u"link", entry(u"link", u"\\windows\\camera.exe"), u"camera", u"Camera"},
        {"the browser", u"link", entry(u"link", u"\\windows\\iexplore.exe"), u"ie", u"IE"},
        {"any other program", u"link", entry(u"link", u"\\program files\\parlet\\parlet.exe"), u"link", u"Entry"},
        {"the power applet", u"setting", entry(u"setting", u"", u"", u"cplmain.cpl,3"), u"battery", u"Battery"},
        {"the memory applet", u"setting", entry(u"setting", u"", u"", u"cplmain.cpl,4"), u"memory", u"Memory"},
        {"the clock applet", u"setting", entry(u"setting", u"", u"", u"cplmain.cpl,5"), u"clock", u"Clock"},
        {"the sound profile", u"setting", entry(u"profile", u"", u"", u""), u"profile", u"Entry"},
        {"any other applet", u"setting", entry(u"setting", u"", u"", u"cplmain.cpl,9"), u"setting", u"Entry"},
    };
    for (const Case& c : cases) {
        const PickedIcon picked = choose_picked_icon(c.key, c.entry, lookups());
        EXPECT_EQ(picked.kind, c.kind) << c.what;
        EXPECT_EQ(picked.info.name, c.name) << c.what;
    }
    // A value that was not found matches nothing, not an entry without a target.
    PickLookups none;
    EXPECT_EQ(choose_picked_icon(u"link", entry(u"link", u""), none).kind, u"link");
    EXPECT_EQ(choose_picked_icon(u"setting", entry(u"setting", u""), none).kind, u"setting");
    // The calendar keeps its shortcut, so that a tap starts it.
    EXPECT_EQ(choose_picked_icon(u"link", cases[0].entry, lookups()).info.shortcut_path, cases[0].entry.shortcut_path);
}

// The widths fit columns of 60 pixels: 240 gives 4, 320 gives 5 with 20 left over, and 59 gives
// none and is raised to 1. Capacity can be below columns times rows: 240 by 320 has 16 cells and
// 320 by 240 has 15, and both expect 15, so turning the screen keeps what a page can hold.
TEST(GridFor, CellsOfTheScreenInBothOrientationsAndNeverNone) {
    struct Case {
        int width, height;
        GridSize grid;
    };
    const Case cases[] = {
        {240, 320, {4, 4, 15}}, {320, 240, {5, 3, 15}},
        {480, 640, {8, 8, 60}}, {59, 71, {1, 1, 1}},  // smaller than one cell
        {0, 0, {1, 1, 1}},      {59, 320, {1, 4, 4}},
    };
    for (const Case& c : cases) {
        const GridSize grid = grid_for(c.width, c.height);
        EXPECT_EQ(grid.columns, c.grid.columns) << c.width << "x" << c.height;
        EXPECT_EQ(grid.rows, c.grid.rows) << c.width << "x" << c.height;
        EXPECT_EQ(grid.capacity, c.grid.capacity) << c.width << "x" << c.height;
    }
}

class FormMainTest : public ShellTest {
protected:
    std::vector<std::u16string> kinds(int page) const {
        std::vector<std::u16string> out;
        for (int i = 0; i < form_->page()->icon_count(page); ++i)
            out.push_back(std::u16string(form_->page()->icon_at(page, i)->kind()));
        return out;
    }
    // Returns the ids of the rows that the form's handler filled in, with a star after a checked
    // one.
    std::vector<std::u16string> menu(const std::u16string& name) {
        std::u16string caption;
        std::vector<MenuItem> rows;
        form_->on_menu_command(nullptr, name, caption, rows);
        std::vector<std::u16string> ids;
        for (const MenuItem& row : rows)
            ids.push_back(row.id + (row.checked ? u"*" : u""));
        return ids;
    }
    // Commands go through the same handler as menus and differ by the id alone; the rows are
    // dropped.
    void command(const std::u16string& id) { menu(id); }
    std::string pages_file() const { return device_.read_file(expand_path(u"%app_path%") + u"\\pages.db"); }
    // The applications catalog's key of the entry of that name.
    std::u16string application_key(const std::u16string& name) {
        // The catalog is keyed by something other than the shown name, so this searches the
        // entries and takes the first match. A missing name records a failure and gives an empty
        // key.
        for (const auto& [key, entry] : services_->applications())
            if (entry.name == name)
                return key;
        ADD_FAILURE() << "no application of that name";
        return {};
    }
    // Delivers a finished choice to the form. The tests look at the page right after, so they
    // count on notify_all having run the handlers before it returns.
    void pick(const std::u16string& kind, std::vector<std::u16string> keys) {
        ServiceEvent event;
        event.catalog_picked = 1;
        event.key = kind;
        event.picked_keys = std::move(keys);
        services_->notify_all(event);
    }
};

TEST_F(FormMainTest, BindsTheSkinAndPlacesThePlusAndTaskIconsOnce) {
    build();
    EXPECT_FALSE(form_->is_locked());
    EXPECT_FALSE(form_->dragpanel()->visible);
    EXPECT_FALSE(form_->profiles()->enabled);
    const std::vector<std::u16string> first = kinds(0);
    // The form places these two itself. The list is compared again after the reload, when a second
    // placement would lengthen it.
    EXPECT_EQ(std::count(first.begin(), first.end(), u"plus"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), u"task"), 1);
    EXPECT_FALSE(pages_file().empty());
    EXPECT_EQ(form_->page()->columns(), 4);
    EXPECT_EQ(form_->page()->rows(), 4);
    EXPECT_EQ(form_->page()->capacity(), 15);

    // A skin change re-binds one frame later, from the file, without extra fixed icons.
    form_->reload_skin(properties_);
    EXPECT_EQ(kinds(0), first);
}

TEST_F(FormMainTest, PicksGoToTheEndOfTheShownPageAndOverflowOnward) {
    services_->build_applications_catalog();
    build();
    IconPage& page = *form_->page();
    // Fills page 0 to its capacity, so that the picks below have to move on to page 1.
    while (page.icon_count(0) < page.capacity())
        page.insert_icon(0, page.icon_count(0), create_icon(u"clock", properties_, {}, true));
    const std::u16string last = kinds(0).back();
    const std::size_t written = pages_file().size();
    // The calendar's own shortcut and the tasks shortcut of the same program, then a key that is
    // not in the catalog.
    pick(u"link", {application_key(u"Calendar"), application_key(u"Tasks"), u"missing"});
    EXPECT_EQ(page.icon_count(0), page.capacity());
    EXPECT_EQ(kinds(0).back(), last) << "a full page passes each pick on";
    // Three keys give two icons: the unknown one is skipped without stopping the others.
    EXPECT_EQ(kinds(1), (std::vector<std::u16string>{u"calendar", u"link"})) << "in the order of the keys";
    EXPECT_GT(pages_file().size(), written) << "the picks are written";

    // Page 0 is still full, so these two pass it as well and are added behind the icons already on
    // page 1.
    pick(u"link", {APPLET_PHONE_KEY, APPLET_CAMERA_KEY});
    EXPECT_EQ(kinds(1), (std::vector<std::u16string>{u"calendar", u"link", u"phone", u"camera"}));
}

TEST_F(FormMainTest, PlusMenuOffersLanguageAndSkinOnlyWhenThereAreSeveral) {
    build();
    const std::vector<std::u16string> five = {u"Command4Buttons", u"Applications", u"Settings", u"Contacts", u"Cancel"};
    EXPECT_EQ(menu(u"PlusMenu"), five);
    // The form is already built when these files arrive. The menu looks for skins and languages
    // each time it is filled, so the new rows appear without a restart.
    install(u"shell.skin", u"\\skins\\bin\\second.skin");
    install(u"english.lng", u"\\second.lng");
    EXPECT_EQ(menu(u"PlusMenu"), (std::vector<std::u16string>{u"Command4Buttons", u"Applications", u"Settings",
                                                              u"Contacts", u"Language", u"Skin", u"Cancel"}));
}

TEST_F(FormMainTest, ProfileChoiceChecksItsRowAndShowsItsFrame) {
    build();
    EXPECT_EQ(menu(u"ProfileMenu"),
              (std::vector<std::u16string>{u"ProfileRing*", u"ProfileVibrate", u"ProfileSilent", u"Cancel"}));
    // One command has to reach three places: the frame of the profiles node, the services' sound
    // profile and the check mark. Vibrate is the second row, which is frame 1 counted from 0.
    command(u"ProfileVibrate");
    EXPECT_EQ(form_->profiles()->current, 1);
    EXPECT_EQ(services_->sound_profile(), SOUND_VIBRATE);
    EXPECT_EQ(menu(u"ProfileMenu"),
              (std::vector<std::u16string>{u"ProfileRing", u"ProfileVibrate*", u"ProfileSilent", u"Cancel"}));
}

TEST_F(FormMainTest, ArrowsAndEnterAreConsumedOtherKeysAreNot) {
    build();
    for (KeyCode key : {KeyCode::Left, KeyCode::Right, KeyCode::Up, KeyCode::Down, KeyCode::Enter})
        EXPECT_TRUE(form_->key_event({key, true, true}));
    EXPECT_FALSE(form_->key_event({KeyCode::Backspace, true, true}));
    EXPECT_FALSE(form_->page()->is_drag_mode());
    EXPECT_FALSE(form_->is_locked());
}

TEST_F(FormMainTest, SkinChangeKeepsDeletionsMadeSinceTheLastWrite) {
    build();
    const std::vector<std::u16string> before = kinds(0);
    ASSERT_GE(before.size(), 3u);
    form_->page()->remove_icon(0, 0);  // a deletion not written yet
    properties_.send_reload_skin();
    std::vector<std::u16string> expected(before.begin() + 1, before.end());
    EXPECT_EQ(kinds(0), expected);
}

TEST_F(FormMainTest, SkinChosenInTheMenuReloadsOnTheNextFrame) {
    install(u"shell.skin", u"\\skins\\bin\\second.skin");
    build();
    // The part after # is the skin's file name without its extension.
    command(u"Skin#second");
    std::u16string remembered;
    ASSERT_TRUE(registry_get_string(BRISAVEL_KEY, u"Skin", remembered));
    EXPECT_EQ(remembered, u"second");
    // The name is stored at once but the reload waits: reload_form stays on the stack until a
    // life_cycle step, here of 0.02 seconds, takes it off.
    ASSERT_TRUE(on_stack(&form_->reload_form()));
    const std::vector<std::u16string> before = kinds(0);
    form_->reload_form().life_cycle(0.02);
    EXPECT_FALSE(on_stack(&form_->reload_form()));
    EXPECT_EQ(kinds(0), before);
}

TEST_F(FormMainTest, SkinThatCannotBeBoundIsRefusedAndNotRemembered) {
    install(u"lacking.skin", u"\\skins\\bin\\lacking.skin");
    build();
    const std::u16string current = properties_.skin_path();
    command(u"Skin#lacking");
    std::u16string remembered;
    // Holds both when no skin is stored and when another one is.
    EXPECT_FALSE(registry_get_string(BRISAVEL_KEY, u"Skin", remembered) && remembered == u"lacking");
    EXPECT_EQ(properties_.skin_path(), current);
    EXPECT_FALSE(on_stack(&form_->reload_form()));
    EXPECT_TRUE(FormMain::skin_binds(properties_));
    // The file itself loads, so a successful load_skin does not prove a skin usable; skin_binds is
    // the check that turns this one down.
    EXPECT_TRUE(properties_.load_skin(u"%app_path%/skins/bin/lacking.skin", phone_screen()));
    EXPECT_FALSE(FormMain::skin_binds(properties_));

    // At a start the remembered skin that cannot be bound gives way to one that can.
    ASSERT_TRUE(registry_set_string(BRISAVEL_KEY, u"Skin", u"lacking"));
    Properties fresh;
    ASSERT_TRUE(load_current_skin(fresh, u"Brisavel", u"", FormMain::skin_binds));
    EXPECT_EQ(to_lower(base_name(fresh.skin_path())), u"shell");
}

TEST_F(FormMainTest, RotationGivesFiveColumnsThreeRows) {
    build();
    // This changes the device alone; the form takes up the new size at layout_changed. The grid
    // equals the one for 320 by 240, so the raw pixels are not used as they are: a width of 480
    // would already give eight columns.
    ASSERT_TRUE(devicectl("screen 640 480 192 1"));
    ServiceEvent event;
    event.layout_changed = 1;
    services_->notify_all(event);
    EXPECT_EQ(form_->page()->columns(), 5);
    EXPECT_EQ(form_->page()->rows(), 3);
    EXPECT_EQ(form_->page()->capacity(), 15);
}

}  // namespace
