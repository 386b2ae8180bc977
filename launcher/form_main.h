#pragma once
// The home screen: the icon pages, the status row and lock panel, the drag hint and the popup
// menus. It owns the secondary screens, listens to the event bus and turns the requests posted
// there into actions, and keeps the page layout file up to date.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/active.h"
#include "framework/elements/popup_menu.h"
#include "framework/skin/form_element.h"
#include "framework/skin/listeners.h"
#include "launcher/page_layout.h"
#include "services/catalogs.h"
#include "services/service_listener.h"

class AppletIcon;
class ButtonElement;
class FormContact;
class FormContactsList;
class FormList;
class FormSplash;
class FormTask;
class IconPage;
class MultiNodeElement;
class ProgressElement;
class TextElement;

class ShellServices;

// What a catalog pick is compared with, looked up once per event; empty values match nothing.
struct PickLookups {
    std::u16string power_settings_key;
    std::u16string calendar_path;
    std::u16string memory_settings_key;
    std::u16string activesync_path;
    std::u16string camera_path;
    std::u16string browser_path;
    std::u16string clock_settings_key;
    std::function<std::u16string(const std::u16string& shortcut_path)> shortcut_command;
};
PickLookups look_up_picks(ShellServices& services);

struct PickedIcon {
    std::u16string kind;
    AppletInfo info;
};

// The icon a picked catalog entry becomes: key "link" for the applications catalog, "setting"
// for the settings catalog.
PickedIcon choose_picked_icon(const std::u16string& key, const AppletInfo& entry, const PickLookups& lookups);

// The icon grid of a screen in design units (cells of 60 x 72): at least one column and row.
struct GridSize {
    int columns = 1;
    int rows = 1;
    int capacity = 1;
};
GridSize grid_for(int design_width, int design_height);

// The nodes of the "FormMain" tree the home form binds, not owned.
struct MainNodes {
    IconPage* page = nullptr;
    Element* top_buttons = nullptr;
    ButtonElement* btn_battery = nullptr;
    ProgressElement* battery_normal = nullptr;
    ProgressElement* battery_pressed = nullptr;
    MultiNodeElement* chk_profiles = nullptr;
    ButtonElement* btn_time = nullptr;
    ButtonElement* btn_operator = nullptr;
    ProgressElement* signal_normal = nullptr;
    ProgressElement* signal_pressed = nullptr;
    Element* node_wifi = nullptr;
    Element* node_bluetooth = nullptr;
    Element* lockpanel = nullptr;
    TextElement* time = nullptr;
    TextElement* dayofweek = nullptr;
    TextElement* monthyear = nullptr;
    ButtonElement* slider = nullptr;
    TextElement* text = nullptr;
    Element* dragpanel = nullptr;
    ButtonElement* btn_back = nullptr;
    TextElement* dragtext = nullptr;

    // Binds every node below the form, with owner (null for none) as the listener of those that
    // report to the home form; throws tavrin::NodeNotFound for a missing one.
    void bind(Element& form, class FormMain* owner, const Properties& properties);
};

// Pushed as an overlay after a skin or language choice: its first frame re-binds every skin
// listener and closes it, so that the reload never happens inside the menu's own call.
class ReloadForm : public SkinListener, public FormElement {
public:
    explicit ReloadForm(Properties& properties) : SkinListener(properties) {}
    void reload_skin(Properties&) override {}
    void life_cycle(double seconds) override;
};

class FormMain : public SkinListener,
                 public FormElement,
                 public ServiceListener,
                 public SignalListener,
                 public ButtonListener,
                 public MenuListener,
                 public MultiNodeListener {
public:
    static constexpr int CELL_WIDTH = 60;         // design units
    static constexpr int CELL_HEIGHT = 72;        // design units
    static constexpr double STATUS_PERIOD = 5.0;  // seconds
    static constexpr int KNOB_SPRING = 10;        // pixels a frame

    // Binds to the skin and fills the pages; throws the skin exceptions when a node is missing.
    explicit FormMain(Properties& properties);
    ~FormMain() override;

    // True when every form the shell builds binds to the loaded skin.
    static bool skin_binds(Properties& properties);

    void reload_skin(Properties& properties) override;
    void life_cycle(double seconds) override;
    bool key_event(const KeyEvent& event) override;
    void on_event(const ServiceEvent& event) override;
    void on_signal(void* sender, void* report) override;
    void on_click(ButtonElement* button, const ButtonEvent& event) override;
    void on_drag(ButtonElement* button, ButtonDragEvent& drag) override;
    void on_menu_command(void* source, const std::u16string& command, std::u16string& caption,
                         std::vector<MenuItem>& rows) override;
    void on_multinode_click(MultiNodeElement* multinode, const ButtonEvent& event) override;
    void on_current_changed(MultiNodeElement*, const CurrentChange&) override {}

    void update_grid();
    void show_splash(bool on);
    void show_drag_hint(bool on);
    void set_lock(bool value);
    void refresh_status();
    bool save_pages();
    bool is_locked() const;

    IconPage* page() const { return nodes_.page; }
    ButtonElement* slider() const { return nodes_.slider; }
    Element* lockpanel() const { return nodes_.lockpanel; }
    Element* dragpanel() const { return nodes_.dragpanel; }
    MultiNodeElement* profiles() const { return nodes_.chk_profiles; }
    TextElement* time_text() const { return nodes_.time; }
    ButtonElement* operator_button() const { return nodes_.btn_operator; }
    Element* wifi_node() const { return nodes_.node_wifi; }
    Element* bluetooth_node() const { return nodes_.node_bluetooth; }
    PopupMenu& popup_menu() { return *popup_menu_; }
    FormSplash& splash() { return *form_splash_; }
    FormList& list_form() { return *form_list_; }
    FormTask& task_form() { return *form_task_; }
    ReloadForm& reload_form() { return *reload_form_; }
    int knob_x() const { return knob_x_; }
    int knob_start_x() const { return knob_start_x_; }
    bool first_hint() const { return first_hint_; }

private:
    void add_missing_fixed_icons();
    void add_picked_icons(const ServiceEvent& event);
    void add_icon(std::unique_ptr<AppletIcon> icon);
    void open_menu(const std::u16string& name);
    void fill_plus_menu(std::vector<MenuItem>& rows);
    void fill_profile_menu(std::vector<MenuItem>& rows);
    bool apply_choice(const std::u16string& command, std::vector<MenuItem>& rows);
    void run_command(const std::u16string& command);
    void open_picker(const std::u16string& command);
    void move_knob(int x);
    void unlock_by_knob();
    void refresh_lock_panel();
    void refresh_connections();

    std::unique_ptr<FormList> form_list_;
    std::unique_ptr<FormTask> form_task_;
    std::unique_ptr<FormContactsList> form_contacts_list_;
    std::unique_ptr<FormContact> form_contact_;
    std::unique_ptr<FormSplash> form_splash_;

    MainNodes nodes_;

    int knob_x_ = 0;
    int knob_start_x_ = 0;
    std::unique_ptr<PopupMenu> popup_menu_;
    bool plus_present_ = false;
    bool task_present_ = false;
    std::unique_ptr<ActiveTimer> status_timer_;
    int current_profile_ = 0;
    std::unique_ptr<ReloadForm> reload_form_;
    bool first_hint_ = false;
    PageLayout layout_;
};
