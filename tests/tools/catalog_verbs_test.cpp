// devicectl's shortcut and catalog verbs on a copy of the built device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_device.h"

namespace {

// Each test runs the real devicectl on its own copy of the built device and compares the exit code
// and tab-separated stdout with literal text. devicectl() quotes every argument for the shell,
// sends stdout to a file in the device root and returns that file with the exit code. lines() then
// turns a listing into a set, so those checks depend neither on order nor on repeated lines.
// Stderr is discarded here, so a failure shows only through its code or missing output.
struct Result {
    int code;
    std::string out;
};

// A single quote cannot be escaped inside single quotes, so it closes the text, adds an escaped
// quote and opens again: it's becomes 'it'\''s'. Backslashes of device paths need no care.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

Result devicectl(const TempDevice& device, const std::vector<std::string>& arguments) {
    const std::string out = device.root() + "/.run.out";
    std::string command = "ORVANE_HEADLESS=1 " + quoted(ORV_DEVICECTL) + " --root " + quoted(device.root());
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    // std::system answers a wait status rather than the exit code, hence WEXITSTATUS below. It
    // returns after the program has ended, so the output file is complete when it is read.
    const int status = std::system((command + " >" + quoted(out) + " 2>/dev/null").c_str());
    std::ifstream in(out, std::ios::binary);
    return {WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

// Only text ended by a newline counts: "a\nb" gives just "a".
std::set<std::string> lines(const std::string& text) {
    std::set<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.insert(text.substr(start, end - start));
    return out;
}

TEST(CatalogVerbs, SettingsListEveryAppletAndTheProfile) {
    TempDevice device(TempDevice::Source::BuildDevice);
    const Result result = devicectl(device, {"catalog", "settings"});
    ASSERT_EQ(result.code, 0);
    const std::set<std::string> listed = lines(result.out);
    for (int i = 0; i <= 16; ++i) {
        const std::string key = "cplmain.cpl," + std::to_string(i);
        bool found = false;
        // The display name between the columns is left open. The tab after the key keeps
        // "cplmain.cpl,1" from matching "cplmain.cpl,10", and the size test keeps the subtraction
        // from wrapping. For the Power line, 41 characters with a key of 13, the tail starts at
        // 27, the last tab.
        for (const std::string& line : listed)
            found = found || (line.rfind(key + "\tsetting\t", 0) == 0 && line.size() > key.size() &&
                              line.substr(line.size() - key.size() - 1) == "\t" + key);
        EXPECT_TRUE(found) << key;
    }
    EXPECT_EQ(listed.count("cplmain.cpl,3\tsetting\tPower\tcplmain.cpl,3"), 1u);
    EXPECT_EQ(listed.count("AppletProfile\tprofile\tProfile\t"), 1u);
    // The console keeps the shell's icon cache file alone.
    EXPECT_EQ(device.read_file(u"\\Program Files\\Brisavel\\settings_cache.db"), "");
}

TEST(CatalogVerbs, ContactsByIdWithTheirDisplayNames) {
    TempDevice device(TempDevice::Source::BuildDevice);
    const Result ada = devicectl(device, {"contact", "add", "--first", "Ada", "--last", "Lovelace"});
    const Result orvane = devicectl(device, {"contact", "add", "--company", "Orvane Ltd"});
    ASSERT_EQ(ada.code, 0);
    ASSERT_EQ(orvane.code, 0);
    // The new contact's id is the first line that "contact add" prints.
    const std::string ada_id = ada.out.substr(0, ada.out.find('\n'));
    const std::string orvane_id = orvane.out.substr(0, orvane.out.find('\n'));
    const Result result = devicectl(device, {"catalog", "contacts"});
    ASSERT_EQ(result.code, 0);
    // Comparing the whole set also proves that the built device brings no contacts of its own. A
    // contact with only a company is shown under the company's name.
    EXPECT_EQ(lines(result.out),
              (std::set<std::string>{ada_id + "\tcontact\tAda Lovelace\t", orvane_id + "\tcontact\tOrvane Ltd\t"}));
}

TEST(CatalogVerbs, ApplicationsAndShortcuts) {
    TempDevice device(TempDevice::Source::BuildDevice);
    const Result apps = devicectl(device, {"catalog", "applications"});
    ASSERT_EQ(apps.code, 0);
    const std::set<std::string> listed = lines(apps.out);
    EXPECT_EQ(listed.count("AppletCamera\tcamera\tCamera\t\\windows\\camera.exe"), 1u);
    // An entry without a program keeps its last column, empty, so the line ends in a tab.
    EXPECT_EQ(listed.count("AppletPhone\tphone\tPhone\t"), 1u);
    EXPECT_EQ(
        listed.count("\\Windows\\Start Menu\\Programs\\Parlet.lnk\tlink\tParlet\t\\program files\\parlet\\parlet.exe"),
        1u);

    struct Case {
        const char* path;
        const char* printed;
    } cases[] = {
        {"\\Windows\\Start Menu\\Programs\\Calendar.lnk", "target\t\\windows\\poutlook.exe\ncommand\tcalendar\n"},
        {"\\Windows\\Start Menu\\Programs\\Tasks.lnk", "target\t\\windows\\poutlook.exe\ncommand\ttasks\n"},
        {"\\Windows\\Start Menu\\Programs\\ActiveSync.lnk",
         "target\t\\windows\\repllog.exe\ncommand\t\\Windows\\repllog.exe\n"},
    };
    // Output is compared whole here, so the target must come before the command. The ActiveSync
    // case shows a command keeping its capital letter beside a lower-case target.
    for (const Case& c : cases) {
        const Result result = devicectl(device, {"shortcut", c.path});
        EXPECT_EQ(result.code, 0) << c.path;
        EXPECT_EQ(result.out, c.printed);
    }
    // A shortcut that does not exist is a failure, 1; an unknown catalog name is a wrong command,
    // 2.
    EXPECT_EQ(devicectl(device, {"shortcut", "\\Windows\\none.lnk"}).code, 1);
    EXPECT_EQ(devicectl(device, {"catalog", "everything"}).code, 2);
}

}  // namespace
