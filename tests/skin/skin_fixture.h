#pragma once
// A throw-away device holding the compiled test skin (and its pictures and language file) under
// \Skins, with the element types the skin uses registered as plain elements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/log.h"
#include "framework/skin/element.h"
#include "framework/skin/element_factory.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"
#include "tests/skin/skin_bytes.h"
#include "tests/support/temp_device.h"

inline std::string read_host_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The build folder of the compiled test skin.
inline std::filesystem::path test_skin_dir() { return ORV_TEST_SKIN_DIR; }

inline ScreenParams screen_at(int dpi) {
    ScreenParams p;
    p.screen_width = p.client_width = 480;
    p.screen_height = p.client_height = 640;
    p.orientation = 0;
    p.dpi = dpi;
    return p;
}

// The type keywords of the test skin, each made as a plain element.
inline const char16_t* const TEST_TYPES[] = {u"node", u"color", u"text", u"image", u"button"};

class SkinFixture : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : std::filesystem::directory_iterator(test_skin_dir()))
            ASSERT_TRUE(
                device_.write_file(u"\\Skins\\" + entry.path().filename().u16string(), read_host_file(entry.path())));
        for (const char16_t* type : TEST_TYPES)
            register_type(type, creator_of<Element>());
    }
    void TearDown() override {
        for (const char16_t* type : TEST_TYPES)
            unregister_type(type);
    }

    bool load_test_skin(int dpi = 96) { return properties_.load_skin(u"\\Skins\\default.skin", screen_at(dpi)); }
    // Writes bytes as a skin file of the device and loads it.
    bool load_bytes(const SkinBytes& s, int dpi = 96, const std::u16string& name = u"\\Skins\\made.skin") {
        EXPECT_TRUE(device_.write_file(name, s.str()));
        return properties_.load_skin(name, screen_at(dpi));
    }
    SkinNode node(std::u16string_view name) {
        const auto n = properties_.find_named_node(name);
        EXPECT_TRUE(n) << "no node";
        return n.value_or(SkinNode{});
    }

    TempDevice device_;
    Properties properties_;
};

#include "foundation/registry.h"
#include "platform/utf8.h"

// Switches the program log on for its lifetime; text() switches it off and returns what was
// written, as UTF-8.
class LogCapture {
public:
    explicit LogCapture(const TempDevice& device) : device_(device) { set(1); }
    ~LogCapture() { set(0); }
    std::string text() {
        set(0);
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(device_.host_path(u"\\Temp"))) {
            if (entry.path().extension() != ".txt")
                continue;
            const std::string bytes = read_host_file(entry.path());
            std::u16string wide;
            for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
                wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8));
            all += to_utf8(wide);
        }
        return all;
    }

private:
    static void set(DWORD value) {
        registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", value);
        log();
    }
    const TempDevice& device_;
};
