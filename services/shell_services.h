#pragma once
// The one device-services object of the shell: it owns what the device services keep between
// calls (telephony lines first, as its primary base) and carries the event bus on which the
// screens, icons and the start-up controller post their requests and notices.
#include <initializer_list>
#include <list>
#include <map>
#include <memory_resource>
#include <string>

#include "foundation/singleton.h"
#include "platform/cpl.h"
#include "platform/types.h"
#include "services/catalogs.h"
#include "services/contacts.h"
#include "services/icon_cache.h"
#include "services/telephony.h"

class ServiceListener;
struct ServiceEvent;

// The ring profile.
enum SoundProfile : std::int32_t { SOUND_RING = 0, SOUND_VIBRATE = 1, SOUND_SILENT = 2 };

// The listener list: the singleton part's own, so that it exists before and after every member.
class ServiceBus {
public:
    void subscribe(ServiceListener* listener);
    // Removes every occurrence; a listener removed while an event is delivered is not called again.
    void unsubscribe(ServiceListener* listener);
    // Every listener in subscription order, synchronously; a listener added meanwhile is reached
    // in its turn, and a nested event reaches all listeners before this one goes on.
    void notify_all(const ServiceEvent& event);
    std::size_t listener_count() const;

private:
    std::list<ServiceListener*> listeners_;  // not owned; null marks a removal during delivery
    int delivering_ = 0;
};

class ShellServices : public ServiceBus, public Singleton<ShellServices>, public Telephony {
public:
    explicit ShellServices(HINSTANCE instance);
    ~ShellServices() override;
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;

    // Answers whether the line holds a call.
    bool on_caller_id(TelephoneLine& line, const std::u16string& caller_id) override;

    HINSTANCE instance_handle() const { return instance_handle_; }
    HICON default_icon() const { return default_icon_; }
    const ContactsSource& contacts_source() const { return contacts_source_; }

    // First name, a blank only between two non-empty names, last name; else the company.
    static std::u16string display_name(const Contact& contact);

    // Launchers. The call, e-mail and web page pause the frame loop first.
    int make_call(const std::u16string& number);
    void open_url(const std::u16string& url);
    void send_email(const std::u16string& address);
    void send_sms(const std::u16string& number);
    bool run_program(const std::u16string& file, const std::u16string& parameters);

    // Program paths: expanded and lower case; each answers true.
    bool calendar_path(std::u16string& out) const;
    bool activesync_path(std::u16string& out) const;
    bool camera_path(std::u16string& out) const;
    bool browser_path(std::u16string& out) const;

    // Phone state, read afresh on every call.
    double battery_level() const;
    void memory_load(double& physical, double& virtual_memory) const;
    bool bluetooth_on() const;
    int unread_email_count() const;
    int unread_sms_count() const;
    std::u16string operator_name(const std::u16string& fallback) const;
    bool network_connected() const;
    bool desktop_connected() const;
    double signal_strength() const;
    SoundProfile sound_profile() const;
    void set_sound_profile(std::int32_t profile);

    // Icons of shortcuts and applets by name.
    HICON cached_icon(const std::u16string& name) const { return icon_cache_.find(name); }
    // The shell's icon of a file (a new one), null on failure.
    HICON file_icon(const std::u16string& path) const;
    HICON add_file_icon(const std::u16string& path);
    IconCache& icon_cache() { return icon_cache_; }

    // Shortcuts: the program a shortcut starts (lower case, empty when unresolved), the same
    // through the cache of this run, and its command word ("calendar").
    std::u16string shortcut_target(const std::u16string& shortcut_path) const;
    std::u16string cached_shortcut_target(const std::u16string& shortcut_path);
    std::u16string shortcut_command(const std::u16string& shortcut_path) const;

    // Catalogs. Applications are refreshed on every build; settings are built once per run.
    void build_applications_catalog();
    void build_settings_catalog();
    const std::map<std::u16string, AppletInfo>& applications() const { return applications_; }
    const std::map<std::u16string, AppletInfo>& settings() const { return settings_; }
    // Enters every applet with an icon of the module into the settings catalog.
    void load_control_panel_module(const std::u16string& path);
    // The applet of a settings key ("cplmain.cpl,3") with its icon; an empty settings key when
    // it is not available. Only bare "*.cpl" names of \Windows are loaded.
    AppletInfo get_setting(const std::u16string& key, HICON& icon);
    // The keys of the applets that the battery, memory and clock icons open; false when none is
    // available (out then unchanged).
    bool power_settings_key(std::u16string& out);
    bool memory_settings_key(std::u16string& out);
    bool clock_settings_key(std::u16string& out);
    // Contacts: every contact of the database, refreshed (never removed) on every build; one
    // contact by id, entered when it is not yet (an empty contact when it cannot be read).
    void build_contacts_catalog();
    const ContactsCatalog& contacts() const { return contacts_; }
    Contact contact_entry(std::int32_t id);

private:
    HMODULE control_panel_module(const std::u16string& path);
    // The module's entry point after a successful CPL_INIT, else null (logged).
    APPLET_PROC started_applets(const std::u16string& path);
    bool first_settings_key(std::initializer_list<const char16_t*> candidates, std::u16string& out);

    // Members in construction order; the icon cache file is read after the members are built
    // and written first at exit.
    HICON default_icon_ = 0;  // icon resource 130 of the module instance
    ContactsSource contacts_source_;
    std::map<std::u16string, AppletInfo> settings_;
    bool settings_built_ = false;
    std::map<std::u16string, AppletInfo> applications_;
    std::pmr::monotonic_buffer_resource contact_entries_;  // the blocks of contacts_, freed with it
    ContactsCatalog contacts_{&contact_entries_};
    IconCache icon_cache_;
    std::map<std::u16string, std::u16string> shortcut_targets_;  // shortcut path -> target, failures too
    std::map<std::u16string, HMODULE> control_panel_modules_;    // owned; 0 when loading failed
    HINSTANCE instance_handle_;
};

// Missed calls, from the phone's state.
int missed_call_count();
