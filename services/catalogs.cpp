// The applications and settings catalogs of the shell services and the control-panel modules
// behind the settings.
#include "services/catalogs.h"

#include "foundation/conversions.h"
#include "foundation/directory_walker.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "platform/icons/icons.h"
#include "services/control_panel.h"
#include "services/shell_services.h"

namespace {

// The base of the other entry builders; the fields not set here stay empty, and an empty
// settings_key is what marks an entry as no setting.
AppletInfo fixed_entry(const std::u16string& type, const std::u16string& name) {
    AppletInfo entry;
    entry.type = type;
    entry.name = name;
    return entry;
}

AppletInfo setting_entry(const std::u16string& key, const std::u16string& name) {
    AppletInfo entry = fixed_entry(u"setting", name);
    entry.settings_key = key;
    return entry;
}

// The one place where settings keys are put together: "cplmain.cpl" and 3 give "cplmain.cpl,3".
// The first_settings_key candidates are written in this form and get_setting splits it at the
// comma, so all three must change together.
std::u16string settings_key_of(const std::u16string& file, int index) {
    std::u16string key = file + u",";
    return append_int(key, index);
}

void log_inquiry(const AppletInquiry& inquiry, int index) {
    log() << u"Name {" << inquiry.name << u"} " << u"Info {" << inquiry.info << u"} " << u" i=" << index << u" Icon="
          << static_cast<int>(inquiry.icon) << u"\n";
}

// Makes the entry a contact entry, whatever it held, and answers its contact to be written over:
// its photo is emptied, the rest keeps its room for the contact that comes.
Contact& make_contact_entry(AppletInfo& entry) {
    entry.type = u"contact";
    entry.settings_key.clear();
    entry.shortcut_path.clear();
    entry.name.clear();
    entry.target_path.clear();
    // The empty photo is shared: set only when it is not there already.
    Picture& photo = entry.contact.photo;
    if (!(photo == default_picture()) || photo.flag)
        photo = default_picture();
    return entry.contact;
}

// Names the contact entry once its contact is written.
void name_contact_entry(AppletInfo& entry) { write_display_name(entry.contact, entry.contact_name); }

// Enters contacts one by one, each under its id (an entry of that id is written over in place,
// so that a refresh allocates nothing for texts that fit where the last ones were), with its
// first name logged while the log is on. A contact without id is left out.
class CatalogReceiver : public ContactsReceiver {
public:
    explicit CatalogReceiver(ContactsCatalog& catalog) : catalog_(catalog), next_(catalog.begin()) {
        // The log switch is read once for the whole catalog: a registry read for each of
        // thousands of contacts would cost more than entering them.
        log();
        logging_ = log_enabled();
    }
    void begin(std::size_t) override {}
    Contact* place(std::size_t, std::int32_t id) override {
        if (id == 0)
            return nullptr;
        // Contacts come in id order: each one's place is found from the one before, and a new
        // entry goes just before next_, which stays the one after it. One out of order only
        // makes the hint wrong, which costs a look-up.
        if (next_ != catalog_.end() && next_->first < id)
            next_ = catalog_.lower_bound(id);
        entry_ = next_ != catalog_.end() && next_->first == id ? &(next_++)->second
                                                                : &catalog_.try_emplace(next_, id)->second;
        return &make_contact_entry(*entry_);
    }
    void filled(Contact& contact) override {
        name_contact_entry(*entry_);
        if (logging_)
            log() << contact.first_name << u"\n";
    }

private:
    ContactsCatalog& catalog_;
    ContactsCatalog::iterator next_;
    AppletInfo* entry_ = nullptr;
    bool logging_ = false;
};

}  // namespace

void enter_contacts(ContactsCatalog& catalog, std::vector<Contact> contacts) {
    CatalogReceiver receiver(catalog);
    for (Contact& contact : contacts) {
        Contact* entry = receiver.place(0, contact.id);
        if (!entry)
            continue;
        *entry = std::move(contact);
        receiver.filled(*entry);
    }
}

void ShellServices::build_contacts_catalog() {
    CatalogReceiver receiver(contacts_);
    contacts_source_.load_all_contacts(receiver);
}

Contact ShellServices::contact_entry(std::int32_t id) {
    auto found = contacts_.find(id);
    if (found == contacts_.end()) {
        Contact contact;
        contact.id = id;
        if (id == 0 || !contacts_source_.read_contact(contact))
            return Contact{};
        found = contacts_.try_emplace(id).first;
        make_contact_entry(found->second) = std::move(contact);
        name_contact_entry(found->second);
    }
    return found->second.contact;
}

// The structure is zeroed beforehand, so the icon is null when the shell call fills nothing in.
HICON ShellServices::file_icon(const std::u16string& path) const {
    SHFILEINFO info{};
    SHGetFileInfo(expand_path(path).c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SYSICONINDEX);
    return info.hIcon;
}

HICON ShellServices::add_file_icon(const std::u16string& path) { return icon_cache_.add(file_icon(path), path); }

// Sorts the Start-menu shortcuts by their resolved target: camera and browser go under fixed keys,
// the phone program is dropped in favour of the built-in entry below, and the rest are filed under
// their shortcut path.
void ShellServices::build_applications_catalog() {
    FileCollector shortcuts;
    walk_directory(shortcuts, expand_path(u"%start_menu%"), u"*.lnk", u"*", true);
    std::u16string camera, browser;
    camera_path(camera);
    browser_path(browser);
    // Lower-cased because the targets are compared exactly and are kept in lower case.
    const std::u16string phone = to_lower(expand_path(u"%windows%/cprog.exe"));
    for (const std::u16string& path : shortcuts.files) {
        const std::u16string name = base_name(path);
        // A shortcut already filed under its path is not resolved again. Camera and browser
        // shortcuts have fixed keys instead, so a repeated build goes through them anew.
        if (name == u"icon" || applications_.count(path) != 0)
            continue;
        AppletInfo entry = fixed_entry(u"link", name);
        entry.shortcut_path = path;
        entry.target_path = cached_shortcut_target(path);
        log() << u"exe " << path << u" " << entry.target_path << u"\n";
        if (!icon_cache_.find(path))
            add_file_icon(path);
        // Of several shortcuts to the same camera or browser program, the last one walked stays.
        if (entry.target_path == camera) {
            entry.type = u"camera";
            applications_[APPLET_CAMERA_KEY] = entry;
        } else if (entry.target_path == browser) {
            entry.type = u"ie";
            applications_[APPLET_IE_KEY] = entry;
        } else if (entry.target_path != phone) {
            applications_[path] = entry;
        }
    }
    // Set outside the loop, so these three exist even when no shortcut was found.
    applications_[APPLET_PHONE_KEY] = fixed_entry(u"phone", u"Phone");
    applications_[APPLET_SMS_KEY] = fixed_entry(u"sms", u"Sms");
    applications_[APPLET_EMAIL_KEY] = fixed_entry(u"email", u"Email");
}

void ShellServices::build_settings_catalog() {
    // Single applets may already be entered by the look-ups below; they do not make it whole.
    if (settings_built_)
        return;
    settings_built_ = true;
    FileCollector modules;
    walk_directory(modules, expand_path(u"%windows%"), u"*.cpl", u"donotsearchfolders", false);
    for (const std::u16string& path : modules.files)
        load_control_panel_module(path);
    settings_[APPLET_PROFILE_KEY] = fixed_entry(u"profile", u"Profile");
}

HMODULE ShellServices::control_panel_module(const std::u16string& path) {
    const auto found = control_panel_modules_.find(path);
    if (found != control_panel_modules_.end())
        return found->second;
    // A failed load is kept too, so that it is not tried again.
    return control_panel_modules_[path] = load_library(path);
}

// The common way to a usable module: load it or take it from the cache, find its entry point, then
// initialize it before any count or inquiry. Null stands for a missing entry point as well as a
// refused initialization, and callers then give the module up.
APPLET_PROC ShellServices::started_applets(const std::u16string& path) {
    const APPLET_PROC entry = applet_entry(control_panel_module(path));
    if (!entry) {
        log() << u"applet_fun is null\n";
        return nullptr;
    }
    if (!applet_init(entry)) {
        log() << u"Initialization of library " << path << u"failed\n";
        return nullptr;
    }
    return entry;
}

// Files each applet of one module under its lower-case file name and index, with the icon stored
// in the cache under the same key so that get_setting finds both.
void ShellServices::load_control_panel_module(const std::u16string& path) {
    log() << u"library_path: " << path << u"\n";
    const std::u16string file = to_lower(name_part(path));
    log() << u"cpl: " << file << u"\n";
    const APPLET_PROC entry = started_applets(path);
    if (!entry)
        return;
    const int count = applet_count(entry);
    log() << u"library_path: " << path << u" Cpl: " << file << u"\n";
    for (int i = 0; i < count; ++i) {
        const std::u16string key = settings_key_of(file, i);
        // An applet already in the catalog keeps its entry and is not inquired again.
        if (settings_.count(key) != 0)
            continue;
        const AppletInquiry inquiry = applet_inquire(entry, i);
        log_inquiry(inquiry, i);
        // An applet without an icon could not be shown, so it gets no entry.
        if (!inquiry.icon)
            continue;
        icon_cache_.add(inquiry.icon, key);
        settings_[key] = setting_entry(key, inquiry.name);
    }
}

// Looks the key up in the catalog and otherwise loads the named module and enters the one applet
// asked for. Failure is told by an entry with an empty settings_key, which first_settings_key
// tests.
AppletInfo ShellServices::get_setting(const std::u16string& key, HICON& icon) {
    if (const auto found = settings_.find(key); found != settings_.end()) {
        icon = icon_cache_.find(key);
        // An entry whose icon is no longer in the cache does not count as found; the module is
        // then asked again and both are stored anew.
        if (icon)
            return found->second;
    }
    // "cplmain.cpl,3" splits into the file "cplmain.cpl" and the index 3; a key without a comma or
    // a readable number ends here.
    const std::size_t comma = key.find(u',');
    int index = 0;
    if (comma == std::u16string::npos || !to_int(key.substr(comma + 1), index))
        return {};
    // A key may come from the page layout file: it names a module of \Windows, nothing else.
    const std::u16string file = key.substr(0, comma);
    if (!is_bare_module_name(file))
        return {};
    const std::u16string lower_file = to_lower(file);
    log() << u"library_path: " << key << u"\n" << u"cpl: " << lower_file << u"\n";
    const APPLET_PROC entry = started_applets(file);
    if (!entry)
        return {};
    const int count = applet_count(entry);
    log() << u"library_path: " << file << u" Cpl: " << lower_file << u"\n";
    // The index comes from the key, so it is held against the module's own count: with 5 applets,
    // 0 to 4 pass.
    if (index < 0 || index >= count)
        return {};
    const AppletInquiry inquiry = applet_inquire(entry, index);
    log_inquiry(inquiry, index);
    if (!inquiry.icon)
        return {};
    // The key is rebuilt from the lower-case name, so "CplMain.cpl,3" is stored as
    // "cplmain.cpl,3", and the returned settings_key may differ from the key asked for.
    const std::u16string settings_key = settings_key_of(lower_file, index);
    icon = icon_cache_.add(inquiry.icon, settings_key);
    return settings_[settings_key] = setting_entry(settings_key, inquiry.name);
}

// Goes through the candidates twice, because a map lookup is cheap and loading a module is not. A
// later candidate already in the catalog therefore wins over an earlier one that would have to be
// loaded; within each pass the order is the preference. When none is found, out stays as it was.
bool ShellServices::first_settings_key(std::initializer_list<const char16_t*> candidates, std::u16string& out) {
    for (const char16_t* candidate : candidates)
        if (settings_.count(candidate) != 0) {
            out = candidate;
            return true;
        }
    for (const char16_t* candidate : candidates) {
        HICON icon = 0;
        if (!get_setting(candidate, icon).settings_key.empty()) {
            out = candidate;
            return true;
        }
    }
    return false;
}

bool ShellServices::power_settings_key(std::u16string& out) {
    return first_settings_key({u"cplmain.cpl,3", u"powerg.cpl,0", u"powerapplet.cpl,0", u"oemcpl.cpl,7"}, out);
}

bool ShellServices::memory_settings_key(std::u16string& out) { return first_settings_key({u"cplmain.cpl,4"}, out); }

bool ShellServices::clock_settings_key(std::u16string& out) { return first_settings_key({u"cplmain.cpl,16"}, out); }
