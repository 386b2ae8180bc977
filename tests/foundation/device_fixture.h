#pragma once
// A throw-away device for each test, with helpers to look at its files from the host side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "tests/support/temp_device.h"

class DeviceTest : public testing::Test {
protected:
    // The fresh device has no "Log" value: this puts a log left on by an earlier test of the
    // same process back to off, so that every test starts with its log file unwritten.
    DeviceTest() { log(); }

    // The host path of a device path such as "Temp/a.txt".
    std::filesystem::path host(const std::string& relative) const { return std::filesystem::path(device_.root()) / relative; }

    std::vector<unsigned char> host_bytes(const std::string& relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    void put_host_file(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(host(relative).parent_path());
        std::ofstream(host(relative), std::ios::binary) << content;
    }

    TempDevice device_;
};
