// devicectl: the device's console. "devicectl [--root DIR] <verb> ...", the device root from
// --root or ORVANE_DEVICE_ROOT.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/device.h"
#include "platform/utf8.h"
#include "tools/devicectl/boot_verb.h"
#include "tools/devicectl/catalog_verbs.h"
#include "tools/devicectl/console.h"
#include "tools/devicectl/contact_verbs.h"
#include "tools/devicectl/phone_verbs.h"
#include "tools/devicectl/registry_verb.h"
#include "tools/devicectl/screen_verb.h"
#include "tools/devicectl/tasks_verb.h"

namespace {

// Finds the device root, checks it and the words after the verb, and hands those words to the verb
// named by the first one. Root options are taken off the front, so what is left starts with the
// verb. device_set_root is called before a verb runs, and the verb's result becomes the exit code.
// The text check is a round trip: a word that comes back from UTF-16 with other bytes was not
// UTF-8.
bool is_utf8(const std::string& text) { return to_utf8(from_utf8(text)) == text; }

// The order here is the order of the usage lines. main finds a verb only through this table, so a
// new one must be added here.
const Verb* const VERBS[] = {&REGISTRY_VERB, &SCREEN_VERB,     &STATUS_VERB,    &POWER_VERB,    &MEMORY_VERB,
                             &PHONE_VERB,    &CONNECTION_VERB, &BLUETOOTH_VERB, &UNREAD_VERB,   &SOUND_VERB,
                             &VERSION_VERB,  &STORE_VERB,      &LINE_VERB,      &LAUNCHES_VERB, &SHORTCUT_VERB,
                             &CATALOG_VERB,  &CONTACT_VERB,    &TASKS_VERB,     &BOOT_VERB};

int usage() {
    std::cerr << "usage: devicectl [--root DIR] <verb> ...\n";
    // Nothing is put between the texts, so each verb's usage must end its own line.
    for (const Verb* verb : VERBS)
        std::cerr << verb->usage;
    std::cerr << "The device root is DIR, else $ORVANE_DEVICE_ROOT.\n";
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments(argv + 1, argv + argc);
    std::string root;
    // The option may repeat, and the last root wins. A lone "--root" with no folder after it, or a
    // word such as "--rooted", ends in the usage text.
    while (!arguments.empty() && arguments.front().rfind("--root", 0) == 0) {
        if (arguments.front() == "--root" && arguments.size() >= 2) {
            root = arguments[1];
            arguments.erase(arguments.begin(), arguments.begin() + 2);
        } else if (arguments.front().rfind("--root=", 0) == 0) {
            root = arguments.front().substr(7);
            arguments.erase(arguments.begin());
        } else {
            return usage();
        }
    }
    // An empty root, as from "--root=", counts as none given and falls back to the environment.
    if (root.empty()) {
        const char* env = std::getenv("ORVANE_DEVICE_ROOT");
        root = env ? env : "";
    }
    // Comes before the root checks, so that help needs no device.
    if (arguments.empty() || arguments.front() == "--help" || arguments.front() == "help")
        return usage();
    if (root.empty())
        return fail(EXIT_USAGE, "no device: give --root DIR or set ORVANE_DEVICE_ROOT");
    // With an error code to fill, the folder tests below return false on failure instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return fail(EXIT_FAILED, "the device root '" + root + "' is not a folder");
    // A device holds its platform state in .system: a folder without it is a mistyped root, and
    // nothing is written there.
    if (!std::filesystem::is_directory(std::filesystem::path(root) / ".system", error))
        return fail(EXIT_FAILED, "'" + root + "' is not a device: it has no .system folder");
    // Names and texts are stored as UTF-16: bytes that are not UTF-8 would all become U+FFFD, so
    // that different arguments named one key.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!is_utf8(arguments[i]))
            return fail(EXIT_USAGE,
                        "word " + std::to_string(i) + " after '" + arguments.front() + "' is not valid UTF-8");
    device_set_root(root);
    for (const Verb* verb : VERBS)
        if (arguments.front() == verb->name)
            return verb->run(Arguments(arguments.begin() + 1, arguments.end()));
    fail(EXIT_USAGE, "unknown verb '" + arguments.front() + "'");
    return usage();
}
