#pragma once
// The catalog record the icons are built from, held here until the catalogs land in services/.
#include <cstdint>
#include <string>

#include "framework/graphics/picture.h"

struct Contact {
    std::int32_t id = 0;  // 0 for an empty contact
    std::u16string first_name;
    std::u16string last_name;
    std::u16string company;
    Picture photo;
};

struct AppletInfo {
    std::u16string type;
    std::u16string settings_key;  // "cplmain.cpl,3" for a setting
    std::u16string shortcut_path;
    std::u16string name;
    std::u16string target_path;  // lower case
    Contact contact;
    std::u16string contact_name;
};
