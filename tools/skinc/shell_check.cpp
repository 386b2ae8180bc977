#include "shell_check.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "framework/app/standard_types.h"
#include "framework/elements/standard_elements.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"
#include "launcher/form_main.h"
#include "launcher/launcher_types.h"
#include "platform/device.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* ORVANE_KEY = u"HKEY_CURRENT_USER\\Software\\Orvane";
constexpr const char16_t* PROGRAM = u"\\skinc.exe";
constexpr const char16_t* SKIN = u"\\check.skin";
constexpr const char* LACKS = "skin lacks ";

// A device root that lives as long as the check.
class ScratchDevice {
public:
    ScratchDevice() {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("skinc-check-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(root_ / "Temp");
        device_set_root(root_.string());
        device_set_module_path(PROGRAM);
    }
    ScratchDevice(const ScratchDevice&) = delete;
    ScratchDevice& operator=(const ScratchDevice&) = delete;
    ~ScratchDevice() {
        device_set_root("");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path host(const std::string& below) const { return root_ / below; }

private:
    fs::path root_;
};

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The ASCII of the log's UTF-16 text.
std::string log_text(const fs::path& file) {
    const std::string bytes = read_bytes(file);
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
}

// The element types the shell registers, for as long as the check runs.
class ShellTypes {
public:
    ShellTypes() {
        set_standard_creators();
        register_standard_types();
        register_launcher_types();
    }
    ShellTypes(const ShellTypes&) = delete;
    ShellTypes& operator=(const ShellTypes&) = delete;
    ~ShellTypes() {
        unregister_launcher_types();
        unregister_standard_types();
    }
};

}  // namespace

ShellCheck check_with_shell(const std::string& skin_bytes) {
    ShellCheck check;
    ScratchDevice device;
    std::ofstream(device.host("check.skin"), std::ios::binary) << skin_bytes;
    if (!registry_set_dword(ORVANE_KEY, u"Log", 1)) {
        check.lacking = "cannot lay out a device to check on";
        return check;
    }
    log() << "";  // the log reads its switch on every call
    ShellTypes types;
    Properties properties;
    if (!properties.load_skin(SKIN, default_device_screen_params())) {
        check.lacking = "the shell does not load it";
        return check;
    }
    check.ran = true;
    check.binds = FormMain::skin_binds(properties);
    const std::string text = log_text(device.host("Temp/skinc.exe.txt"));
    const std::size_t at = text.find(LACKS);
    if (!check.binds && at != std::string::npos)
        check.lacking = text.substr(at + std::strlen(LACKS), text.find('\n', at) - at - std::strlen(LACKS));
    return check;
}
