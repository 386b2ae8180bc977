#pragma once
// A throw-away device for one test: a fresh root under /tmp with the standard folders, made the
// device of this process (and of the processes it starts, through ORVANE_DEVICE_ROOT), removed
// again with everything below it when the helper goes.
#include <string>

class TempDevice {
public:
    // What the device starts with: only the standard folders, or a copy of the device laid out
    // by the build (<build>/device, programs included).
    enum class Source { Empty, BuildDevice };

    explicit TempDevice(Source source = Source::Empty);
    ~TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    // The host folder of the device root.
    const std::string& root() const { return root_; }
    // The host path of a device path ("\Temp\x.txt").
    std::string host_path(const std::u16string& device_path) const;
    // Writes a host file below the root (folders created as needed); false on failure.
    bool write_file(const std::u16string& device_path, const std::string& bytes) const;
    // The whole host file, or an empty text when it cannot be read.
    std::string read_file(const std::u16string& device_path) const;

private:
    std::string root_;
    std::string previous_env_;
    bool had_env_ = false;
};
