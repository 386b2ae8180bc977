/*
 * Gives a test a device folder of its own under the host's temporary folder and removes it
 * afterwards. The constructor makes the folder, optionally copies in the build's device, adds the
 * standard folders and then points both the environment variable and device_set_root at it. Both
 * settings belong to the whole process, so devices that overlap must be destroyed in reverse order
 * for the earlier root to come back.
 */
#include "tests/support/temp_device.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/device.h"
#include "platform/msgqueue.h"

namespace {

const char* const FOLDERS[] = {
    "Windows",      "Windows/Start Menu", "Windows/Start Menu/Programs", "Windows/StartUp", "Temp",
    "My Documents", "Program Files",      "Program Files/Brisavel",      ".system",
};

std::string make_root() {
    // mkdtemp replaces the six X's within the string itself, so the pattern afterwards holds the
    // name of the new folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-device-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("TempDevice: cannot create " + pattern);
    return pattern;
}

// Copies the device folders of the build's device (its folder also holds CMake's files).
void copy_build_device(const std::string& root) {
    const std::filesystem::path source = ORV_BUILD_DEVICE_DIR;
    // A folder the build's device lacks is skipped, but a failed copy throws.
    for (const char* top : {"Windows", "Temp", "My Documents", "Program Files", ".system"}) {
        std::error_code error;
        if (std::filesystem::exists(source / top, error))
            std::filesystem::copy(
                source / top, std::filesystem::path(root) / top,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace

TempDevice::TempDevice(Source source) : root_(make_root()) {
    if (source == Source::BuildDevice)
        copy_build_device(root_);
    // This runs after the copy and fills in whatever is missing; folders that already exist are
    // left alone.
    for (const char* folder : FOLDERS)
        std::filesystem::create_directories(std::filesystem::path(root_) / folder);
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* env = std::getenv("ORVANE_DEVICE_ROOT")) {
        had_env_ = true;
        previous_env_ = env;
    }
    setenv("ORVANE_DEVICE_ROOT", root_.c_str(), 1);
    device_set_root(root_);
}

TempDevice::~TempDevice() {
    // Done first, while the root still names this device.
    msgqueue_remove_device_queues();
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    if (had_env_)
        setenv("ORVANE_DEVICE_ROOT", previous_env_.c_str(), 1);
    else
        unsetenv("ORVANE_DEVICE_ROOT");
    device_set_root(had_env_ ? previous_env_ : std::string());
}

std::string TempDevice::host_path(const std::u16string& device_path) const { return device_to_host_path(device_path); }

bool TempDevice::write_file(const std::u16string& device_path, const std::string& bytes) const {
    const std::filesystem::path path = host_path(device_path);
    std::error_code error;
    // An error here is not reported by itself: the open below then fails and the result is false.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string TempDevice::read_file(const std::u16string& device_path) const {
    // A file that cannot be opened reads as empty.
    std::ifstream in(host_path(device_path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
