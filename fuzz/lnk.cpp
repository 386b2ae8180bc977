// Reads arbitrary bytes as a Start-menu shortcut with the shell's reader (target and command
// word) and the platform's reader behind a shortcut's icon, in a throw-away device whose registry
// holds colon names in a chain, in a cycle and pointing at themselves. Every answer is empty or
// a path from the root, and the two file readers agree on narrow files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "foundation/conversions.h"
#include "foundation/registry.h"
#include "platform/device.h"
#include "platform/shortcut_file.h"
#include "services/shortcuts.h"

namespace {

const std::map<std::u16string, std::u16string> NAMES = {
    {u":A", u":B?x"},     {u":B", u"\"\\Program Files\\P q\\p.exe\" -a"},
    {u":C1", u":C2"},     {u":C2", u":C1"},
    {u":SELF", u":SELF"}, {u":CAL", u"poutlook.exe calendar"},
    {u":EMPTY", u""},     {u":Q", u"\"unterminated"},
};

const std::u16string SHORTCUT = u"\\Windows\\Start Menu\\Programs\\fuzz.lnk";

void make_device() {
    static const bool made = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("orv-fuzz-lnk-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "Windows/Start Menu/Programs");
        std::filesystem::create_directories(dir / ".system");
        device_set_root(dir.string());
        std::atexit([] { std::filesystem::remove_all(device_root()); });
        for (const auto& [name, command] : NAMES)
            registry_set_string(u"HKEY_LOCAL_MACHINE\\" + std::u16string(RAI_KEY) + name, u"1", command);
        return true;
    }();
    (void)made;
}

bool memory_lookup(const std::u16string& name, std::u16string& command) {
    const auto found = NAMES.find(name);
    if (found == NAMES.end())
        return false;
    command = found->second;
    return true;
}

bool rooted_or_empty(const std::u16string& path) { return path.empty() || path[0] == u'\\'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 80 * 1024)
        return 0;
    make_device();
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(data[i]);
    const std::u16string from_text = shortcut_text_target(text, memory_lookup);
    if (!rooted_or_empty(from_text))
        __builtin_trap();

    std::ofstream(device_to_host_path(SHORTCUT), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::u16string target = resolve_shortcut_target(SHORTCUT);
    const std::u16string platform_target = shortcut_file_target(SHORTCUT);
    resolve_shortcut_command(SHORTCUT);
    if (!rooted_or_empty(target) || !rooted_or_empty(platform_target))
        __builtin_trap();
    // A narrow file within the size bound reads the same through every reader.
    const bool wide = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    if (!wide && size <= static_cast<std::size_t>(SHORTCUT_FILE_LIMIT) && to_lower(platform_target) != target)
        __builtin_trap();
    return 0;
}
