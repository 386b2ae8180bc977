// A tap on each launching icon starts its program with its parameters, as the device's phone
// programs record them; a failed shortcut launch switches the icon to the default icon.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/registry.h"
#include "launcher/icon_element.h"
#include "launcher/launching_icons.h"
#include "platform/icons/icons.h"
#include "platform/window/window.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

// A command line as launches.log writes it: backslashes doubled.
std::string logged(const std::u16string& line) {
    std::string out;
    for (char16_t unit : line) {
        if (unit == u'\\')
            out += '\\';
        out += static_cast<char>(unit);
    }
    return out;
}

class ClicksTest : public LauncherTest {
protected:
    void SetUp() override {
        // The phone programs record their start and end without windows.
        setenv("ORVANE_HEADLESS", "1", 1);
        LauncherTest::SetUp();
    }
    void tap(AppletIcon& icon) { icon.on_click(icon.button(), ButtonEvent{}); }
    // The program and command line of each launches.log line, once there are count of them.
    std::vector<std::pair<std::string, std::string>> launches(std::size_t count) const {
        std::vector<std::pair<std::string, std::string>> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            out.clear();
            const std::string log = device_.read_file(u"\\Temp\\launches.log");
            std::size_t start = 0;
            for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
                const std::string line = log.substr(start, end - start);
                const std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
                if (c != std::string::npos)
                    out.emplace_back(line.substr(b + 1, c - b - 1), line.substr(c + 1));
            }
            if (out.size() >= count || std::chrono::steady_clock::now() > deadline)
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

TEST_F(ClicksTest, EachLaunchingKindStartsItsProgram) {
    const auto setting = [](const char16_t* key) {
        AppletInfo info;
        info.settings_key = key;
        return info;
    };
    const auto program = [](const char16_t* file) {
        AppletInfo info;
        info.shortcut_path = file;
        return info;
    };
    std::u16string calendar, activesync, camera, browser;
    services_->calendar_path(calendar);
    services_->activesync_path(activesync);
    services_->camera_path(camera);
    services_->browser_path(browser);
    struct Case {
        std::u16string_view kind;
        AppletInfo info;
        std::string program;
        std::string line;
    } cases[] = {
        {u"phone", {}, "\\Windows\\cprog.exe", ""},
        {u"email", {}, "\\Windows\\Tmail.exe", ""},
        {u"sms", {}, "\\Windows\\Tmail.exe", "-service \"SMS\""},
        // A program path stands in for a shortcut: the shortcut receives the program's path.
        {u"calendar", program(u"\\Windows\\poutlook.exe"), "\\Windows\\poutlook.exe", logged(calendar)},
        {u"activesync", program(u"\\Windows\\repllog.exe"), "\\Windows\\repllog.exe", logged(activesync)},
        {u"camera", program(u"\\Windows\\camera.exe"), "\\Windows\\camera.exe", logged(camera)},
        {u"ie", program(u"\\Windows\\iexplore.exe"), "\\Windows\\iexplore.exe", logged(browser)},
        {u"link", program(u"\\Windows\\camera.exe"), "\\Windows\\camera.exe", ""},
        // The control panel opens the applet of the settings key.
        {u"battery", {}, "\\Windows\\ctlpnl.exe", "cplmain.cpl,3"},
        {u"memory", {}, "\\Windows\\ctlpnl.exe", "cplmain.cpl,4"},
        {u"clock", {}, "\\Windows\\ctlpnl.exe", "cplmain.cpl,16"},
        {u"setting", setting(u"cplmain.cpl,12"), "\\Windows\\ctlpnl.exe", "cplmain.cpl,12"},
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.begin(), c.kind.end()));
        tap(*make(c.kind, c.info));
        const auto started = launches(++count);
        ASSERT_EQ(started.size(), count);
        EXPECT_EQ(started.back(), (std::pair{c.program, c.line}));
    }
    // With Parlet installed the text-message icon starts it instead.
    ASSERT_TRUE(registry_set_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Orvane Parlet", u"InstallDir",
                                    u"\\Program Files\\Parlet"));
    tap(*make(u"sms"));
    const auto started = launches(++count);
    ASSERT_EQ(started.size(), count);
    EXPECT_EQ(started.back(), (std::pair<std::string, std::string>{"\\Program Files\\Parlet\\Parlet.exe", ""}));
}

TEST_F(ClicksTest, AFailedLinkLaunchTakesTheDefaultIcon) {
    AppletInfo info;
    info.shortcut_path = u"\\Windows\\Start Menu\\Programs\\Gone.lnk";
    std::unique_ptr<AppletIcon> icon = make(u"link", info);
    auto& link = dynamic_cast<LinkIcon&>(*icon);
    tap(link);
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(icon_argb(link.icon_node()->icon(), width, height, pixels));
    EXPECT_EQ(width, GetSystemMetrics(SM_CXICON));
    EXPECT_TRUE(launches(0).empty());
}

}  // namespace
