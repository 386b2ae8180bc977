// Maps arbitrary device paths (dots, drive letters, NULs, both separators, any code unit) into a
// small throw-away device and checks that every mapped path stays below the device root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "platform/device.h"

namespace {

// A device with a few folders in mixed case, so that the case-insensitive matching runs too.
const std::string& device() {
    static const std::string root = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("orv-fuzz-device-" + std::to_string(std::random_device{}()));
        for (const char* folder : {"Windows/Start Menu/Programs", "Temp", "My Documents/Sub", "Program Files/Brisavel"})
            std::filesystem::create_directories(dir / folder);
        device_set_root(dir.string());
        std::atexit([] { std::filesystem::remove_all(device_root()); });
        return device_root();
    }();
    return root;
}

// Bytes below 0xF0 are characters of their own value (separators, dots, ':', NUL, letters);
// 0xF0 and above take the next two bytes as one UTF-16 code unit.
std::u16string path_from(const std::uint8_t* data, std::size_t size) {
    std::u16string path;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] < 0xF0) {
            path += static_cast<char16_t>(data[i]);
        } else if (i + 2 < size) {
            path += static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        }
    }
    return path;
}

// Below the root: the root itself or root/ followed by components that are neither empty nor
// "." nor "..".
bool below_root(const std::string& host, const std::string& root) {
    if (host == root)
        return true;
    if (host.compare(0, root.size() + 1, root + "/") != 0)
        return false;
    std::string_view rest = std::string_view(host).substr(root.size() + 1);
    for (;;) {
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (component.empty() || component == "." || component == ".." ||
            component.find('\0') != std::string_view::npos)
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const std::string& root = device();
    const std::u16string path = path_from(data, size);
    const std::string host = device_to_host_path(path);
    if (host.empty())
        return 0;
    if (path.find(u'\0') != std::u16string::npos || !below_root(host, root))
        std::abort();
    // Whatever was mapped is a path of the device again, and that path maps to the same place.
    const std::u16string back = host_to_device_path(host);
    if (back.empty() || device_to_host_path(back) != host)
        std::abort();
    return 0;
}
