#pragma once
// The launcher's test skin on a throw-away copy of the built device, with the shell services
// that the icons read and post to, on the 480 x 640 test screen at 192 dpi.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "framework/app/standard_types.h"
#include "framework/elements/standard_elements.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"
#include "launcher/applet_icon.h"
#include "launcher/launcher_types.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "services/service_event.h"
#include "services/service_listener.h"
#include "services/shell_services.h"
#include "tests/elements/gallery_fixture.h"  // phone_screen
#include "tests/support/temp_device.h"

// A byte sink in memory that can be made to fail after a number of bytes.
class MemoryWriter : public ByteWriter {
public:
    int write(const void* buffer, int count) override {
        if (fail_after >= 0 && static_cast<int>(bytes.size()) + count > fail_after)
            return 0;
        bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    bool is_open() const override { return true; }
    std::string bytes;
    int fail_after = -1;
};

// The bytes of a little-endian integer and of an archive string of few units.
inline std::string le32(int value) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF));
    return out;
}
inline std::string short_string(std::u16string_view text) {
    std::string out(1, static_cast<char>(text.size()));
    for (char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}
inline std::string record(int page, std::u16string_view kind, std::u16string_view param = u"") {
    return le32(page) + short_string(kind) + short_string(param);
}

// Every event the bus carries.
class EventLog : public ServiceListener {
public:
    void on_event(const ServiceEvent& event) override { events.push_back(event); }
    std::vector<ServiceEvent> events;
};

class LauncherTest : public testing::Test {
protected:
    explicit LauncherTest(TempDevice::Source source = TempDevice::Source::BuildDevice) : device_(source) {}

    void SetUp() override {
        for (const auto& entry : std::filesystem::directory_iterator(ORV_LAUNCHER_SKIN_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_TRUE(device_.write_file(u"\\Skins\\" + entry.path().filename().u16string(), bytes));
        }
        set_standard_creators();
        register_standard_types();
        register_launcher_types();
        ASSERT_TRUE(properties_.load_skin(u"\\Skins\\launcher.skin", phone_screen()));
        ASSERT_TRUE(properties_.load(u"\\Skins\\english.lng"));
        // The shell's own resources (its default icon) lie beside its program.
        device_set_module_path(u"\\Program Files\\Brisavel\\Brisavel.exe");
        services_ = std::make_unique<ShellServices>(GetModuleHandleW(nullptr));
    }
    void TearDown() override {
        services_.reset();
        unregister_launcher_types();
        unregister_standard_types();
    }

    std::unique_ptr<AppletIcon> make(std::u16string_view kind, const AppletInfo& info = {}) {
        return create_icon(kind, properties_, info, true);
    }
    void refresh() {
        ServiceEvent event;
        event.status_refresh = 1;
        services_->notify_all(event);
    }

    TempDevice device_;
    Properties properties_;
    std::unique_ptr<ShellServices> services_;
};

// Runs the device's console on the test's device; true when it succeeded.
inline bool devicectl(const std::string& arguments) {
    return std::system((std::string("'") + ORV_DEVICECTL + "' " + arguments + " >/dev/null").c_str()) == 0;
}
