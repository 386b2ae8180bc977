#include "launcher/form_main.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "foundation/stopwatch.h"
#include "framework/app/application.h"
#include "framework/elements/button_element.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/progress_element.h"
#include "framework/elements/text_element.h"
#include "framework/graphics/transition.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"
#include "framework/skin/skin_choice.h"
#include "launcher/form_contact.h"
#include "launcher/form_contacts_list.h"
#include "launcher/form_list.h"
#include "launcher/form_splash.h"
#include "launcher/form_task.h"
#include "launcher/icon_page.h"
#include "services/service_event.h"
#include "services/shell_services.h"

namespace {

const std::u16string APP_NAME = u"Brisavel";
const std::u16string APP_KEY = u"HKEY_CURRENT_USER\\Software\\Orvane\\Brisavel";
const std::u16string MENU_ROW = u"MenuElement";

void post(void (*set)(ServiceEvent&)) {
    ShellServices* services = ShellServices::instance();
    if (services == nullptr)
        return;
    ServiceEvent event;
    set(event);
    services->notify_all(event);
}

void post_status_refresh() {
    post([](ServiceEvent& e) { e.status_refresh = 1; });
}

// An empty lookup must match nothing: without the first test an entry with an empty target would
// equal an empty camera path and turn into the camera icon.
bool matches(const std::u16string& looked_up, const std::u16string& value) {
    return !looked_up.empty() && looked_up == value;
}

AppletInfo fixed_info(const std::u16string& type, const std::u16string& name, const std::u16string& shortcut = {}) {
    AppletInfo info;
    info.type = type;
    info.name = name;
    info.shortcut_path = shortcut;
    return info;
}

MenuItem menu_row(const std::u16string& id, const std::u16string& row_template = MENU_ROW) {
    MenuItem row(id, u"");
    row.row_template = row_template;
    return row;
}

}  // namespace

// Turns a picked entry into an icon kind and the info that icon is built from. The tests run in
// order and the first match wins; an entry that matches none of the looked-up keys or paths keeps
// its own info.
PickedIcon choose_picked_icon(const std::u16string& key, const AppletInfo& entry, const PickLookups& lookups) {
    if (key == u"setting") {
        if (matches(lookups.power_settings_key, entry.settings_key))
            return {u"battery", fixed_info(u"battery", u"Battery")};
        if (matches(lookups.memory_settings_key, entry.settings_key))
            return {u"memory", fixed_info(u"memory", u"Memory")};
        if (matches(lookups.clock_settings_key, entry.settings_key))
            return {u"clock", fixed_info(u"clock", u"Clock")};
        return {entry.type == u"profile" ? u"profile" : u"setting", entry};
    }
    const std::u16string& target = entry.target_path;
    // The target must be the calendar's path and the shortcut's command must be "calendar". An
    // entry with the same target but another command falls through to the tests below.
    if (matches(lookups.calendar_path, target) && lookups.shortcut_command &&
        lookups.shortcut_command(entry.shortcut_path) == u"calendar")
        return {u"calendar", fixed_info(u"calendar", u"Calendar", entry.shortcut_path)};
    if (entry.type == u"phone" || entry.type == u"sms" || entry.type == u"email")
        return {entry.type, entry};
    if (matches(lookups.activesync_path, target))
        return {u"activesync", fixed_info(u"activesync", u"ActiveSync", entry.shortcut_path)};
    if (matches(lookups.camera_path, target))
        return {u"camera", fixed_info(u"camera", u"Camera", entry.shortcut_path)};
    if (matches(lookups.browser_path, target))
        return {u"ie", fixed_info(u"ie", u"IE", entry.shortcut_path)};
    return {u"link", entry};
}

PickLookups look_up_picks(ShellServices& services) {
    PickLookups l;
    services.power_settings_key(l.power_settings_key);
    services.calendar_path(l.calendar_path);
    services.memory_settings_key(l.memory_settings_key);
    services.activesync_path(l.activesync_path);
    services.camera_path(l.camera_path);
    services.browser_path(l.browser_path);
    services.clock_settings_key(l.clock_settings_key);
    // Holds the services by reference, so the result must not be kept longer than they live;
    // add_picked_icons uses it within one call.
    l.shortcut_command = [&services](const std::u16string& shortcut) { return services.shortcut_command(shortcut); };
    return l;
}

// Divides the screen into whole cells and limits the capacity to what fits in both orientations,
// so a full page still fits after a rotation. With cells of 80 by 90, for example, 240 by 320
// gives 3 columns and 3 rows, 9 icons; turned, it gives 4 by 2, so the capacity is 8.
GridSize grid_for(int design_width, int design_height) {
    // A screen smaller than one cell still shows one icon.
    const int columns = std::max(1, design_width / FormMain::CELL_WIDTH);
    const int rows = std::max(1, design_height / FormMain::CELL_HEIGHT);
    const int rotated =
        std::max(1, design_height / FormMain::CELL_WIDTH) * std::max(1, design_width / FormMain::CELL_HEIGHT);
    return {columns, rows, std::min(columns * rows, rotated)};
}

// Binds parents before the children that are searched for inside them; a missing node ends it with
// tavrin::NodeNotFound. The owner may be null, as in skin_binds: the base pointers made from it
// are then null too and the nodes get no listener.
void MainNodes::bind(Element& form, FormMain* owner, const Properties& properties) {
    ButtonListener* buttons = owner;
    ListenerBase* base = owner;
    bind_required(page, form, u"page", nullptr);
    bind_required(top_buttons, form, u"top_buttons", nullptr);
    bind_button_required(btn_battery, *top_buttons, u"btnBattery", buttons);
    bind_required(battery_normal, *btn_battery, u"battery_normal", base);
    bind_required(battery_pressed, *btn_battery, u"battery_pressed", base);
    bind_button_required(chk_profiles, *top_buttons, u"chkProfiles", static_cast<MultiNodeListener*>(owner));
    bind_button_required(btn_time, *top_buttons, u"btnTime", buttons);
    bind_button_required(btn_operator, *top_buttons, u"btnOperator", buttons);
    bind_required(signal_normal, *top_buttons, u"signal_strength_normal", base);
    bind_required(signal_pressed, *top_buttons, u"signal_strength_pressed", base);
    bind_required(lockpanel, form, u"lockpanel", nullptr);
    bind_required(time, *lockpanel, u"time", nullptr);
    bind_required(dayofweek, *lockpanel, u"dayofweek", nullptr);
    bind_required(monthyear, *lockpanel, u"monthyear", nullptr);
    bind_button_required(slider, *lockpanel, u"slider", buttons);
    bind_required(text, *lockpanel, u"text", nullptr);
    bind_required(node_wifi, form, u"nodeWiFi", nullptr);
    bind_required(node_bluetooth, form, u"nodeBluetooth", nullptr);
    text->set_text(properties.translate(u"SLIDE_TO_UNLOCK"));
    lockpanel->set_visible(false);
    top_buttons->set_visible(false);
    // The status row only shows the phone's state.
    btn_battery->set_enabled(false);
    btn_time->set_enabled(false);
    btn_operator->set_enabled(false);
    chk_profiles->set_enabled(false);
    bind_required(dragpanel, form, u"dragpanel", nullptr);
    bind_button_required(btn_back, *dragpanel, u"btnBack", buttons);
    bind_required(dragtext, *dragpanel, u"dragtext", nullptr);
    dragtext->set_text(properties.translate(u"FIRST_DRAG_TEXT"));
    dragpanel->set_visible(false);
}

// on_menu_command only shows this form; the skin reload is sent from here, in the form's own life
// cycle, and the form then closes so that one showing causes one reload.
void ReloadForm::life_cycle(double seconds) {
    Element::life_cycle(seconds);
    properties->send_reload_skin();
    if (Application* app = Application::instance())
        app->close_form(this, true);
}

FormMain::FormMain(Properties& properties) : SkinListener(properties) {
    form_list_ = std::make_unique<FormList>(properties);
    form_task_ = std::make_unique<FormTask>(properties);
    form_contacts_list_ = std::make_unique<FormContactsList>(properties);
    form_contact_ = std::make_unique<FormContact>(properties);
    form_splash_ = std::make_unique<FormSplash>(properties);
    popup_menu_ = std::make_unique<PopupMenu>(this, properties, this, u"Menu", MENU_ROW);
    status_timer_ = std::make_unique<ActiveTimer>(this);
    reload_form_ = std::make_unique<ReloadForm>(properties);
    Stopwatch watch;
    watch.restart();
    // No page is bound yet, so this call skips the saving and the refresh that a later reload
    // does.
    reload_skin(properties);
    DWORD first = 0;
    first_hint_ = registry_get_dword(APP_KEY, u"First", first) && first != 0;
    log() << "load FormMain fill page " << watch.lap() << "\n";
    post_status_refresh();
    status_timer_->start(STATUS_PERIOD);
}

// Writes the layout while the page still exists, then closes the form and releases the helpers in
// the reverse of the order they were made; the form's own tree goes last.
FormMain::~FormMain() {
    save_pages();
    if (Application* app = Application::instance())
        app->close_form(this, false);
    reload_form_.reset();
    status_timer_.reset();
    popup_menu_.reset();
    form_splash_.reset();
    form_contact_.reset();
    form_contacts_list_.reset();
    form_task_.reset();
    form_list_.reset();
    destroy();
}

// Tries a skin out by building throwaway copies of the forms, the menu and the main nodes, so that
// a skin lacking a node gives false here and the running form stays as it is. Exceptions other
// than the two caught pass on to the caller.
bool FormMain::skin_binds(Properties& properties) {
    try {
        FormList list(properties);
        FormTask task(properties);
        FormContactsList contacts(properties);
        FormContact contact(properties);
        FormSplash splash(properties);
        PopupMenu menu(nullptr, properties, nullptr, u"Menu", MENU_ROW);
        FormElement form;
        if (!form.reload(properties, u"FormMain"))
            throw tavrin::NodeNotFoundInSkin{u"FormMain"};
        MainNodes nodes;
        nodes.bind(form, nullptr, properties);
        // The two icons every page gets.
        const bool icons = create_icon(u"plus", properties, {}, true) && create_icon(u"task", properties, {}, true);
        form.destroy();
        return icons;
    } catch (const tavrin::NodeNotFoundInSkin& missing) {
        log() << "skin lacks " << missing.name << "\n";
    } catch (const tavrin::NodeNotFound& missing) {
        log() << "skin lacks " << missing.parent_id << "/" << missing.child_id << "\n";
    }
    return false;
}

void FormMain::reload_skin(Properties& properties) {
    // The old tree holds moves and deletions not yet written; the new one is filled from the file.
    const bool rebinding = nodes_.page != nullptr;
    if (rebinding) {
        nodes_.page->force_drop();
        save_pages();
    }
    if (!reload(properties, u"FormMain"))
        throw tavrin::NodeNotFoundInSkin{u"FormMain"};
    nodes_ = MainNodes{};
    nodes_.bind(*this, this, properties);
    // A shell seldom ends through Exit: what drag mode changed is written when it is done.
    nodes_.page->set_arrangement_handler([this] { save_pages(); });
    // The knob rests where the skin puts it, whatever state it is in when the lock changes.
    knob_start_x_ = nodes_.slider->border_min.x;
    knob_x_ = knob_start_x_;
    update_grid();
    const PageFill fill = layout_.fill_page(*nodes_.page, properties);
    plus_present_ = plus_present_ || fill.plus_placed;
    task_present_ = task_present_ || fill.task_placed;
    add_missing_fixed_icons();
    // The new nodes show the skin's own state until told the phone's; at the first start the
    // constructor posts the refresh.
    if (rebinding)
        refresh_status();
    save_pages();
}

// Appends each absent icon to the end of the first page. The flags stay as they are here;
// reload_skin sets them when a later fill places the icon.
void FormMain::add_missing_fixed_icons() {
    const auto add_fixed = [this](const char16_t* kind) {
        nodes_.page->insert_icon(0, nodes_.page->icon_count(0), create_icon(kind, *properties, {}, true));
    };
    if (!plus_present_)
        add_fixed(u"plus");
    if (!task_present_)
        add_fixed(u"task");
}

bool FormMain::save_pages() { return nodes_.page != nullptr && layout_.save_pages(*nodes_.page); }

// Works in the skin's design units: a 480 by 640 screen with a scale shift of 1 counts as 240 by
// 320. An orientation outside 0 to 3 leaves the grid unchanged.
void FormMain::update_grid() {
    const ScreenParams screen = query_screen_params();
    const int shift = properties->scale_shift();
    const GridSize grid = grid_for(screen.screen_width >> shift, screen.screen_height >> shift);
    if (screen.orientation >= 0 && screen.orientation <= 3)
        nodes_.page->set_grid(grid.columns, grid.rows, grid.capacity);
}

void FormMain::show_splash(bool on) {
    nodes_.page->stop_drag_mode();
    form_splash_->show(on);
}

bool FormMain::key_event(const KeyEvent& event) {
    switch (event.key) {
    case KeyCode::Left:
    case KeyCode::Right:
    case KeyCode::Up:
    case KeyCode::Down:
    case KeyCode::Enter: nodes_.page->stop_drag_mode(); return true;
    default: return false;
    }
}

// One event can carry several requests, so each field is tested on its own instead of in an else
// chain.
void FormMain::on_event(const ServiceEvent& event) {
    if (event.open_plus_menu) {
        log() << "PlusMenu open\n";
        popup_menu_->panel->set_visibility_animation(
            std::make_unique<ZoomTransition>(Point{event.point.x, event.point.y}));
        open_menu(u"PlusMenu");
    }
    if (event.catalog_picked || event.contacts_picked)
        add_picked_icons(event);
    if (event.open_task_list) {
        form_task_->apply_orientation();
        form_task_->open(Point{event.point.x, event.point.y});
    }
    if (event.open_contact && ShellServices::instance() != nullptr) {
        const Contact contact = ShellServices::instance()->contact_entry(event.contact_id);
        if (contact.id != 0)
            form_contact_->show_contact(contact, Point{event.point.x, event.point.y});
    }
    if (event.status_refresh)
        refresh_status();
    if (event.lockup_requested) {
        refresh_status();
        // Only a knob that was moved is put back to its rest, and only while the screen is locked.
        if (is_locked() && knob_x_ != knob_start_x_)
            move_knob(knob_start_x_);
    }
    if (event.layout_changed)
        update_grid();
    if (event.open_profile_menu)
        open_menu(u"ProfileMenu");
}

// Handles the answers of both pickers. A pick travels as keys or ids, so each is looked up in the
// current catalog again and one that has vanished since is skipped. The layout is saved once per
// kind of pick, after its icons are in.
void FormMain::add_picked_icons(const ServiceEvent& event) {
    ShellServices* services = ShellServices::instance();
    if (services == nullptr)
        return;
    if (event.catalog_picked) {
        const PickLookups lookups = look_up_picks(*services);
        const auto& catalog = event.key == u"setting" ? services->settings() : services->applications();
        for (const std::u16string& key : event.picked_keys) {
            const auto found = catalog.find(key);
            if (found == catalog.end() || (event.key != u"link" && event.key != u"setting"))
                continue;
            const PickedIcon picked = choose_picked_icon(event.key, found->second, lookups);
            add_icon(create_icon(picked.kind, *properties, picked.info, true));
        }
        save_pages();
    }
    if (event.contacts_picked && event.key == u"contact") {
        for (std::int32_t id : event.contact_ids) {
            const auto found = services->contacts().find(id);
            if (found != services->contacts().end())
                add_icon(create_icon(u"contact", *properties, found->second, true));
        }
        save_pages();
    }
}

// A null icon is dropped; any other goes after the last icon of the page being shown.
void FormMain::add_icon(std::unique_ptr<AppletIcon> icon) {
    if (icon == nullptr)
        return;
    const int current = nodes_.page->current_page();
    nodes_.page->insert_icon(current, nodes_.page->icon_count(current), std::move(icon));
}

// The timer is started again after each of its signals, which keeps the status refresh going.
void FormMain::on_signal(void* sender, void*) {
    if (sender != status_timer_.get())
        return;
    post_status_refresh();
    status_timer_->start(STATUS_PERIOD);
}

void FormMain::on_click(ButtonElement* button, const ButtonEvent&) {
    if (button == nodes_.btn_back)
        show_drag_hint(false);
}

void FormMain::on_multinode_click(MultiNodeElement* multinode, const ButtonEvent&) {
    if (multinode != nodes_.chk_profiles)
        return;
    const Point centre{multinode->x + multinode->width / 2, multinode->y + multinode->height / 2};
    popup_menu_->panel->set_visibility_animation(std::make_unique<ZoomTransition>(centre));
    open_menu(u"ProfileMenu");
}

void FormMain::open_menu(const std::u16string& name) { popup_menu_->open(name, u"", true); }

// The command is either the name of a menu that wants its rows or a chosen row. Names such as
// "Skin", "Language" and "Cancel" pass through run_command without effect; apply_choice then gets
// every command, whichever branch ran. When it returns true the reload form is shown, whose life
// cycle sends the skin reload.
void FormMain::on_menu_command(void*, const std::u16string& command, std::u16string&, std::vector<MenuItem>& rows) {
    if (command == u"PlusMenu")
        fill_plus_menu(rows);
    else if (command == u"ProfileMenu")
        fill_profile_menu(rows);
    else
        run_command(command);
    if (apply_choice(command, rows) && Application::instance() != nullptr)
        Application::instance()->show_form(reload_form_.get(), true, true);
}

// Builds the catalog first, so that the picker opens on fresh entries. Without services the
// contacts picker still opens, with no rows, while the other one does not, as it needs a catalog
// to point to.
void FormMain::open_picker(const std::u16string& command) {
    if (ShellServices* services = ShellServices::instance()) {
        if (command == u"Applications")
            services->build_applications_catalog();
        else if (command == u"Settings")
            services->build_settings_catalog();
        else
            services->build_contacts_catalog();
    }
    if (command == u"Contacts") {
        form_contacts_list_->open();
        return;
    }
    const ShellServices* services = ShellServices::instance();
    if (services == nullptr)
        return;
    const bool applications = command == u"Applications";
    apply_orientation();
    // The second argument comes back as the event's key and tells add_picked_icons which catalog
    // to search.
    form_list_->open(applications ? services->applications() : services->settings(),
                     applications ? u"link" : u"setting");
}

void FormMain::fill_plus_menu(std::vector<MenuItem>& rows) {
    rows.push_back(menu_row(u"Command4Buttons", u"MenuElement4Buttons"));
    rows.push_back(menu_row(u"Applications"));
    rows.push_back(menu_row(u"Settings"));
    rows.push_back(menu_row(u"Contacts"));
    if (has_several_languages())
        rows.push_back(menu_row(u"Language"));
    if (has_several_skins())
        rows.push_back(menu_row(u"Skin"));
    rows.push_back(menu_row(u"Cancel"));
}

// The first three rows stand in the order of the profile numbers, 0 ring, 1 vibrate and 2 silent,
// because the current profile is used as a row index; rows must therefore come in empty. Without
// services the profile counts as 0 and ring is checked.
void FormMain::fill_profile_menu(std::vector<MenuItem>& rows) {
    rows.push_back(menu_row(u"ProfileRing", u"MenuElementRing"));
    rows.push_back(menu_row(u"ProfileVibrate", u"MenuElementVibrate"));
    rows.push_back(menu_row(u"ProfileSilent", u"MenuElementSilent"));
    rows.push_back(menu_row(u"Cancel"));
    const ShellServices* services = ShellServices::instance();
    const std::size_t profile = services != nullptr ? static_cast<std::size_t>(services->sound_profile()) : 0;
    // A negative number becomes a huge one in the cast, so this one test rules out values below 0
    // as well as above 2.
    if (profile < 3)
        rows[profile].checked = true;
}

bool FormMain::apply_choice(const std::u16string& command, std::vector<MenuItem>& rows) {
    // A skin that parses but lacks a node of these forms is refused before it is remembered.
    const bool skin = on_skin_command(*properties, APP_NAME, command, rows, MENU_ROW, FormMain::skin_binds);
    // Kept as a call of its own: inside the || below it would be skipped whenever the skin handler
    // returned true.
    const bool language = on_language_command(*properties, APP_NAME, command, rows, MENU_ROW);
    return skin || language;
}

void FormMain::run_command(const std::u16string& command) {
    Application* app = Application::instance();
    // The position in this array is the profile number: "ProfileVibrate" stands at 1, so 1 is
    // stored, sent to the services and shown by the button. The order must stay that of the rows
    // in fill_profile_menu.
    static const std::u16string PROFILES[] = {u"ProfileRing", u"ProfileVibrate", u"ProfileSilent"};
    const auto profile = std::find(std::begin(PROFILES), std::end(PROFILES), command);
    if (profile != std::end(PROFILES)) {
        current_profile_ = static_cast<int>(profile - std::begin(PROFILES));
        if (ShellServices* services = ShellServices::instance())
            services->set_sound_profile(current_profile_);
        nodes_.chk_profiles->set_current(current_profile_, false);
        post_status_refresh();
    } else if (command == u"Exit" && app != nullptr) {
        app->quit();
    } else if (command == u"Minimize" && app != nullptr) {
        app->minimize();
    } else if (command == u"Help") {
        execute_file(u"%app_path%/" + properties->translate(u"Help_link"), u"");
    } else if (command == u"Applications" || command == u"Settings" || command == u"Contacts") {
        open_picker(command);
    }
}
