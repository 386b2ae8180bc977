#pragma once
// Shell services on a throw-away copy of the built device, headless, with helpers that pump the
// test thread's messages and read what the phone programs recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/window/window.h"
#include "services/shell_services.h"
#include "services/sound_library.h"
#include "tests/support/temp_device.h"

// Runs the test thread's messages until done() holds or the time is up; answers done().
inline bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        MSG message{};
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ServicesTest : public testing::Test {
protected:
    ServicesTest() : device_(TempDevice::Source::BuildDevice) { sound_library().reload(); }
    ~ServicesTest() override { services_.reset(); }

    ShellServices& services() {
        if (!services_)
            services_ = std::make_unique<ShellServices>(0);
        return *services_;
    }

    // The launches.log lines, once there are at least count of them.
    std::vector<std::string> launches(std::size_t count) const {
        std::vector<std::string> lines;
        pump_until([&] {
            lines = split_lines(device_.read_file(u"\\Temp\\launches.log"));
            return lines.size() >= count;
        });
        return lines;
    }

    // The device path and command line of a launches.log line.
    static std::pair<std::string, std::string> program_and_line(const std::string& record) {
        const std::size_t a = record.find('\t');
        const std::size_t b = record.find('\t', a + 1);
        const std::size_t c = record.find('\t', b + 1);
        if (c == std::string::npos)
            return {};
        return {record.substr(b + 1, c - b - 1), record.substr(c + 1)};
    }

    static std::vector<std::string> split_lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    TempDevice device_;
    std::unique_ptr<ShellServices> services_;
};
