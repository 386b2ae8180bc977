// The walkthrough of docs/skins.md as a skin author follows it: a copy of skins/default with its
// art recoloured, compiled by one skinc command into the device's skins/bin beside the shipped
// skins, named in the language file, picked in the shell's Skin menu and shown at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/temp_device.h"

namespace fs = std::filesystem;

namespace {

const fs::path SOURCE = ORV_SOURCE_DIR;
constexpr const char16_t* PROGRAM_FOLDER = u"\\Program Files\\Brisavel";
// Where the shell's plus icon, the menu's "Skin" row and the rows of a submenu of three skins
// and "Cancel" are on the 480 x 640 screen.
constexpr const char* PLUS_ICON = "60 64";
constexpr const char* SKIN_ROW = "100 496";
constexpr const char* FIRST_OF_THREE = "100 246";
constexpr const char* SECOND_OF_THREE = "100 310";
constexpr const char* EXIT_ROW = "363 130";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int status;
    std::string err;
    std::string out;
};

Outcome run(const std::string& command, const fs::path& scratch) {
    const fs::path out = scratch / "out.txt";
    const fs::path err = scratch / "err.txt";
    const int status = std::system((command + " >" + quoted(out) + " 2>" + quoted(err)).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(err), read_file(out)};
}

std::map<std::string, std::string> folder_files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

// Every "#rrggbb" of an SVG in its opposite color.
std::string inverted_colors(std::string text) {
    static const char DIGITS[] = "0123456789abcdef";
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        if (at + 7 > text.size() || text.find_first_not_of("0123456789abcdefABCDEF", at + 1) < at + 7)
            continue;
        for (std::size_t i = at + 1; i < at + 7; ++i) {
            const int digit = std::stoi(text.substr(i, 1), nullptr, 16);
            text[i] = DIGITS[15 - digit];
        }
    }
    return text;
}

// A line appended to a language file, in its encoding: UTF-16 little-endian after the mark
// FF FE, else one byte a character.
void append_line(const fs::path& language, const std::string& ascii) {
    std::string bytes = read_file(language);
    const bool wide = bytes.rfind("\xFF\xFE", 0) == 0;
    for (const char c : "\r\n" + ascii + "\r\n") {
        bytes += c;
        if (wide)
            bytes += '\0';
    }
    write_file(language, bytes);
}

class SkinWalkthrough : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        scratch_ = fs::path(device_.root()).parent_path() / (fs::path(device_.root()).filename().string() + "-work");
        fs::create_directories(scratch_);
    }
    void TearDown() override {
        if (shell_.valid()) {
            drive(std::string("tap ") + PLUS_ICON + " settle tap " + EXIT_ROW);
            shell_.wait_for(std::chrono::seconds(60));
        }
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }
    fs::path program_folder() const { return device_.host_path(PROGRAM_FOLDER); }
    // The shell, killed if it runs past two minutes.
    void start_shell() {
        const std::string command = "ORVANE_HEADLESS=0 ORVANE_CLOCK='2026-05-14 09:41' timeout -s KILL 120 " +
                                    quoted((program_folder() / "Brisavel.exe").string()) + " run";
        shell_ = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
    }
    bool drive(const std::string& steps) {
        return run(quoted(ORV_SCREENDRIVE) + " " + steps, scratch_).status == 0;
    }
    std::string registry_skin() {
        const Outcome r = run(quoted(ORV_DEVICECTL) + " reg get 'HKEY_CURRENT_USER\\Software\\Orvane\\Brisavel' Skin",
                          scratch_);
        return r.out.substr(0, r.out.find_last_not_of("\r\n") + 1);
    }

    TempDevice device_{TempDevice::Source::BuildDevice};
    fs::path scratch_;
    std::future<int> shell_;
};

TEST_F(SkinWalkthrough, ACopiedSkinCompilesBesideTheShippedOnesAndTheShellShowsIt) {
    // Copy the default skin and draw its art in other colors.
    const fs::path mine = scratch_ / "mine";
    fs::copy(SOURCE / "skins" / "default", mine, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(mine / "art"))
        write_file(entry.path(), inverted_colors(read_file(entry.path())));

    // One command compiles it into the device's skin folder, and no file already there changes.
    const fs::path bin = program_folder() / "skins" / "bin";
    const auto before = folder_files(bin);
    ASSERT_TRUE(before.count("default.skin") != 0 && before.count("night.skin") != 0);
    const Outcome compiled = run(quoted(ORV_SKINC) + " compile " + quoted((mine / "default.yaml").string()) + " " +
                                 quoted((bin / "mine.skin").string()),
                             scratch_);
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    EXPECT_EQ(compiled.err, "") << "the shell would refuse it, or some text is no key";
    const auto after = folder_files(bin);
    for (const auto& [name, bytes] : after) {
        if (before.count(name) != 0)
            EXPECT_TRUE(before.at(name) == bytes) << name << " changed";
        else
            EXPECT_EQ(name.rfind("mine", 0), 0u) << name << " does not carry the skin's name";
    }
    const auto pictures_of = [&](const std::string& skin) {
        return std::count_if(after.begin(), after.end(), [&](const auto& file) { return file.first.rfind(skin + "_", 0) == 0; });
    };
    EXPECT_EQ(pictures_of("mine"), pictures_of("default")) << "a picture of its own for each of the default's";
    append_line(program_folder() / "english.lng", "Skin#mine=Mine");

    // Picked in the Skin menu, the new skin shows at once and is remembered.
    start_shell();
    ASSERT_TRUE(drive("window FacetorClass_Brisavel drawn settle grab " + quoted((scratch_ / "default.png").string())));
    ASSERT_TRUE(drive(std::string("tap ") + PLUS_ICON + " settle tap " + SKIN_ROW + " settle tap " + SECOND_OF_THREE +
                      " settle grab " + quoted((scratch_ / "mine.png").string())));
    EXPECT_EQ(registry_skin(), "mine");
    const std::string daylight = read_file(scratch_ / "default.png");
    ASSERT_FALSE(daylight.empty());
    EXPECT_NE(read_file(scratch_ / "mine.png"), daylight) << "the screen is the default skin's";
    // Back to the default skin, the screen is the default's again: the difference was the skin.
    ASSERT_TRUE(drive(std::string("tap ") + PLUS_ICON + " settle tap " + SKIN_ROW + " settle tap " + FIRST_OF_THREE +
                      " settle grab " + quoted((scratch_ / "again.png").string())));
    EXPECT_EQ(registry_skin(), "default");
    EXPECT_EQ(read_file(scratch_ / "again.png"), daylight);
}

}  // namespace
