// The device's start: "devicectl boot" starts what \Windows\StartUp holds, programs as they are
// and shortcuts by the command after their "#", and says what it cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wakeward_system.h"
#include "x11_session.h"

namespace {

// The programs the phone-program stand-in wrote down: device path and command line of each.
std::vector<std::string> launches(const std::string& root) {
    // Each recorded line holds two tab-separated fields before the device path. Only the text from
    // the path on is kept, so the result doesn't depend on what those fields hold.
    std::vector<std::string> found;
    std::ifstream in(std::filesystem::path(root) / "Temp/launches.log");
    for (std::string line; std::getline(in, line);) {
        // The inner find gives the first tab and the outer one the second, and the cut begins just
        // after it. In a line with fewer than two tabs the outer find gives npos, which plus one
        // wraps to 0, so the whole line is kept.
        const std::size_t path = line.find('\t', line.find('\t') + 1) + 1;
        found.push_back(line.substr(path));
    }
    // The started programs run side by side and may write in another order on each run. Sorting is
    // by byte value, so "StartUp" and "Tmail" come before "camera", as the expected list below has
    // them.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(Boot, StartsEveryProgramAndShortcutOfTheStartUpFolder) {
    WakewardSystem system;
    const std::filesystem::path startup = std::filesystem::path(system.root()) / "Windows/StartUp";
    // The shortcut already in the folder would be one more entry to start, and the launches
    // counted below are to come from the test's own files alone.
    std::filesystem::remove(startup / "Wakeward.lnk");
    const std::string too_long(5000, 'x');
    const std::string utf16 = std::string("\xFF\xFE", 2) + [] {
        std::string wide;
        for (char c : std::string("#\\Windows\\iexplore.exe"))
            wide += std::string(1, c) + '\0';
        // The appended '\0' is a char, so it adds a real zero byte. '#' becomes 23 00, which after
        // the FF FE mark reads as little-endian UTF-16.
        return wide;
    }();
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"a.lnk", "22#\\Windows\\cprog.exe one\r\n"},
        {"b.lnk", "#\"\\Windows\\camera.exe\" -x \"y z\""},
        {"c.lnk", "9#Tmail.exe"},
        {"d.lnk", "#:MSCALENDAR"},
        {"e.lnk", "#" + too_long},
        {"f.lnk", "\\Windows\\cprog.exe"},
        {"g.LNK", utf16},
        {"i.lnk", "#\\Windows\\missing.exe"},
    };
    // Binary mode keeps the bytes as given, including the "\r\n" of a.lnk and the zero bytes of
    // g.LNK.
    for (const auto& file : files)
        std::ofstream(startup / file.name, std::ios::binary) << file.text;
    std::filesystem::copy_file(std::filesystem::path(system.root()) / "Windows/cprog.exe", startup / "h.exe");

    // Headless, the phone programs write down their start and end at once.
    const WakewardSystem::Output boot = system.devicectl("boot", "ORVANE_HEADLESS=1");
    EXPECT_EQ(boot.code, 1) << "some entries could not be started";
    for (const char* line : {"started \\Windows\\cprog.exe one\n", "started \\Windows\\camera.exe -x \"y z\"\n",
                             "started \\Windows\\Tmail.exe\n", "skipping d.lnk: the shortcut names no program\n",
                             "skipping e.lnk: not a shortcut (larger than 4096 bytes)\n",
                             "skipping f.lnk: the shortcut names no program\n", "started \\Windows\\iexplore.exe\n",
                             "started \\Windows\\StartUp\\h.exe\n", "cannot start \\Windows\\missing.exe\n"})
        EXPECT_NE(boot.text.find(line), std::string::npos) << line << boot.text;
    EXPECT_LT(boot.text.find("cprog.exe one"), boot.text.find("camera.exe")) << "in the order of the names";
    // The five are a, b, c, g and h. They are polled for because the programs write their records
    // on their own, possibly after boot has returned.
    EXPECT_TRUE(wait_until([&] { return launches(system.root()).size() == 5; }, 15000));
    EXPECT_EQ(launches(system.root()),
              (std::vector<std::string>{"\\Windows\\StartUp\\h.exe\t", "\\Windows\\Tmail.exe\t",
                                        "\\Windows\\camera.exe\t-x \"y z\"", "\\Windows\\cprog.exe\tone",
                                        "\\Windows\\iexplore.exe\t"}));
}

}  // namespace
