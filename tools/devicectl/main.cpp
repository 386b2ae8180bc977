// devicectl: the device's console. "devicectl [--root DIR] <verb> ...", the device root from
// --root or ORVANE_DEVICE_ROOT.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/device.h"
#include "tools/devicectl/console.h"
#include "tools/devicectl/phone_verbs.h"
#include "tools/devicectl/registry_verb.h"
#include "tools/devicectl/screen_verb.h"

namespace {

const Verb* const kVerbs[] = {&kRegistryVerb, &kScreenVerb,     &kStatusVerb,    &kPowerVerb,   &kMemoryVerb,
                              &kPhoneVerb,    &kConnectionVerb, &kBluetoothVerb, &kUnreadVerb,  &kSoundVerb,
                              &kVersionVerb,  &kStoreVerb,      &kLineVerb,      &kLaunchesVerb};

int usage() {
    std::cerr << "usage: devicectl [--root DIR] <verb> ...\n";
    for (const Verb* verb : kVerbs)
        std::cerr << verb->usage;
    std::cerr << "The device root is DIR, else $ORVANE_DEVICE_ROOT.\n";
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments(argv + 1, argv + argc);
    std::string root;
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
    if (root.empty()) {
        const char* env = std::getenv("ORVANE_DEVICE_ROOT");
        root = env ? env : "";
    }
    if (arguments.empty() || arguments.front() == "--help" || arguments.front() == "help")
        return usage();
    if (root.empty())
        return fail(kExitUsage, "no device: give --root DIR or set ORVANE_DEVICE_ROOT");
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return fail(kExitFailed, "the device root '" + root + "' is not a folder");
    device_set_root(root);
    for (const Verb* verb : kVerbs)
        if (arguments.front() == verb->name)
            return verb->run(Arguments(arguments.begin() + 1, arguments.end()));
    fail(kExitUsage, "unknown verb '" + arguments.front() + "'");
    return usage();
}
