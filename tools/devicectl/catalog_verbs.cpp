#include "tools/devicectl/catalog_verbs.h"

#include <iostream>
#include <map>
#include <string>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "services/shell_services.h"
#include "services/shortcuts.h"

namespace {

// The console's own program folder, so that the services' files (the icon cache) never replace
// the shell's.
constexpr char16_t CONSOLE_MODULE_PATH[] = u"\\Program Files\\devicectl\\devicectl.exe";

int run_shortcut(const Arguments& arguments) {
    if (arguments.size() != 1)
        return fail(EXIT_USAGE, "usage: devicectl shortcut PATH");
    const std::u16string path = from_utf8(arguments[0]);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return fail(EXIT_FAILED, "no shortcut '" + arguments[0] + "'");
    std::cout << "target\t" << to_utf8(resolve_shortcut_target(path)) << "\ncommand\t"
              << to_utf8(resolve_shortcut_command(path)) << '\n';
    return EXIT_OK;
}

std::string key_text(const std::u16string& key) { return to_utf8(key); }
std::string key_text(std::int32_t id) { return std::to_string(id); }

// key, type, name, then the target of a shortcut or the settings key of an applet.
template <class Catalog>
void print_catalog(const Catalog& catalog) {
    for (const auto& [key, entry] : catalog)
        std::cout << key_text(key) << '\t' << to_utf8(entry.type) << '\t'
                  << to_utf8(entry.type == u"contact" ? entry.contact_name : entry.name) << '\t'
                  << to_utf8(entry.settings_key.empty() ? entry.target_path : entry.settings_key) << '\n';
}

int run_catalog(const Arguments& arguments) {
    if (arguments.size() != 1 ||
        (arguments[0] != "applications" && arguments[0] != "settings" && arguments[0] != "contacts"))
        return fail(EXIT_USAGE, "usage: devicectl catalog applications|settings|contacts");
    device_set_module_path(CONSOLE_MODULE_PATH);
    ShellServices services(0);
    if (arguments[0] == "applications") {
        services.build_applications_catalog();
        print_catalog(services.applications());
    } else if (arguments[0] == "settings") {
        services.build_settings_catalog();
        print_catalog(services.settings());
    } else {
        services.build_contacts_catalog();
        print_catalog(services.contacts());
    }
    return EXIT_OK;
}

}  // namespace

const Verb SHORTCUT_VERB{"shortcut",
                         "  shortcut PATH                      the program a shortcut starts and its command word\n",
                         run_shortcut};
const Verb CATALOG_VERB{"catalog",
                        "  catalog applications|settings|contacts  a catalog as the shell builds it: key, type, name,\n"
                        "                                     target or settings key (contacts: id and display name)\n",
                        run_catalog};
