#pragma once
// A throw-away device for each test, with helpers to look at its files from the host side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "tests/support/temp_device.h"

class DeviceTest : public testing::Test {
protected:
    // The fresh device has no "Log" value: this puts a log left on by an earlier test of the
    // same process back to off, so that every test starts with its log file unwritten.
    DeviceTest() { log(); }

    // The host path of a device path such as "Temp/a.txt".
    std::filesystem::path host(const std::string& relative) const {
        return std::filesystem::path(device_.root()) / relative;
    }

    std::vector<unsigned char> host_bytes(const std::string& relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    // The UTF-16 text of a file after its first two bytes, the byte-order mark.
    std::u16string host_utf16(const std::string& relative) const {
        const std::vector<unsigned char> bytes = host_bytes(relative);
        std::u16string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        return text;
    }

    // The log file of this program: Temp/<module name>.txt.
    static std::string log_name() {
        const std::u16string name = expand_path(u"%app_name%.txt");
        return "Temp/" + std::string(name.begin(), name.end());
    }

    void put_host_file(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(host(relative).parent_path());
        std::ofstream(host(relative), std::ios::binary) << content;
    }

    TempDevice device_;
};
