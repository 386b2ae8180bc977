#pragma once
// The catalogs of things that can stand on the home page: applications (Start-menu shortcuts and
// the built-in applets), settings (control-panel applets and the sound profile) and contacts.
#include <cstdint>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>

#include "services/contacts.h"

// One launchable item of a catalog; a value type.
struct AppletInfo {
    std::u16string type;           // the icon kind: "link", "camera", "ie", "phone", "sms", "email", ...
    std::u16string settings_key;   // "setting": lower-case module file, ',' and applet index
    std::u16string shortcut_path;  // "link", "camera", "ie": the shortcut file it came from
    std::u16string name;           // shown under the icon and in the picker
    std::u16string target_path;    // shortcuts: the resolved program path, lower case
    Contact contact;               // "contact": the contact, its photo included
    std::u16string contact_name;   // "contact": its display name
};

// The contacts catalog only grows (entries are written over, never removed), so its entries can
// be carved one after another from large blocks, held by the catalog's owner, rather than each
// asked of the heap: thousands are entered at once when the contact list opens.
using ContactsCatalog = std::pmr::map<std::int32_t, AppletInfo>;
// Enters each contact under its id, replacing an entry of that id. A contact that could not be
// read (id 0) is no contact and is left out.
void enter_contacts(ContactsCatalog& catalog, std::vector<Contact> contacts);

inline constexpr char16_t APPLET_PHONE_KEY[] = u"AppletPhone";
inline constexpr char16_t APPLET_SMS_KEY[] = u"AppletSms";
inline constexpr char16_t APPLET_EMAIL_KEY[] = u"AppletEmail";
inline constexpr char16_t APPLET_CAMERA_KEY[] = u"AppletCamera";
inline constexpr char16_t APPLET_IE_KEY[] = u"AppletIE";
inline constexpr char16_t APPLET_PROFILE_KEY[] = u"AppletProfile";

// Started with a settings key as its parameters.
inline constexpr char16_t CONTROL_PANEL_PROGRAM[] = u"%windows%/ctlpnl.exe";
