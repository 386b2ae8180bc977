// Launchers start the phone's own programs (headless here: each records its start and ends) with
// the command lines the programs expect.
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/registry.h"
#include "framework/app/application.h"
#include "framework/app/game_base.h"
#include "platform/device_state.h"
#include "platform/phone/mapi.h"
#include "services/launchers.h"
#include "tests/services/services_fixture.h"

namespace {

// Checks which program each launcher starts and with what command line. A test first sets the
// state that decides the choice, such as the message stores, the registry or the system version,
// then calls a launcher and compares the device path and command line that the started program
// recorded. Tests about pausing also create an Application before the launch and read the paused
// state from its window host.
class Launchers : public ServicesTest {
protected:
    void replace_stores(const std::vector<std::u16string>& names) {
        // The old table goes first, so the given names are the complete list, in the given order.
        std::filesystem::remove(device_.root() + "/.system/stores.db");
        for (const std::u16string& name : names)
            ASSERT_TRUE(message_store_add(name));
    }
    void install_parlet() {
        // This value alone makes Parlet count as installed; the path of the program to start is
        // built from it.
        ASSERT_TRUE(registry_set_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Orvane Parlet", u"InstallDir",
                                        u"\\Program Files\\Parlet"));
    }
    // The one start recorded, as device path and command line.
    std::pair<std::string, std::string> only_start() {
        // The check is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value. The test therefore goes on without a record, and the empty pair avoids calling
        // front() on an empty vector.
        const std::vector<std::string> lines = launches(1);
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? std::pair<std::string, std::string>{} : program_and_line(lines.front());
    }
};

TEST_F(Launchers, ComposerLineKeepsEveryValueOneArgument) {
    // Quotes inside a value are dropped before it is put in quotes, so a value cannot end its
    // argument early. In the last case a"-to"b becomes a-tob and does not turn into a second -to
    // option.
    const struct {
        std::u16string store, to, body;
        std::u16string line;
    } cases[] = {
        {u"SMS", u"+15551234", u"", u"-service \"SMS\" -to \"+15551234\" -body \"\""},
        {u"S\"MS", u"+1\"555", u"say \"hi\"", u"-service \"SMS\" -to \"+1555\" -body \"say hi\""},
        {u"\"", u"\"\"", u"a\"-to\"b", u"-service \"\" -to \"\" -body \"a-tob\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compose_command_line(c.store, c.to, c.body), c.line);
}

TEST_F(Launchers, StoresAreListedInTableOrderPastAnEmptyNamedOne) {
    // The empty name must not end the listing. The store used for a message need not be called
    // exactly SMS: "SMS 2" is taken because it comes before "SMS" in the table.
    replace_stores({u"", u"Mail", u"SMS 2", u"SMS"});
    EXPECT_EQ(list_message_stores(), (std::vector<std::u16string>{u"", u"Mail", u"SMS 2", u"SMS"}));
    services().send_sms(u"+15551234");
    EXPECT_EQ(only_start(), (std::pair<std::string, std::string>{"\\Windows\\Tmail.exe",
                                                                 "-service \"SMS 2\" -to \"+15551234\" -body \"\""}));
}

TEST_F(Launchers, WithoutAStoreListNothingIsComposed) {
    std::filesystem::remove(device_.root() + "/.system/stores.db");
    EXPECT_TRUE(list_message_stores().empty());
    services().send_sms(u"+15551234");
    // A later start shows that the message started nothing before it.
    EXPECT_EQ(services().make_call(u"+1"), 1);
    EXPECT_EQ(only_start().first, "\\Windows\\cprog.exe");
}

TEST_F(Launchers, WithoutAnSmsStoreNothingIsComposed) {
    // The match is case-sensitive, so "sms" is not an SMS store.
    replace_stores({u"Mail", u"sms"});
    compose_message(u"+1", u"");
    EXPECT_EQ(services().make_call(u"+2"), 1);
    EXPECT_EQ(only_start().first, "\\Windows\\cprog.exe");
}

TEST_F(Launchers, SmsGoesToParletWithoutPausingWhenItIsInstalled) {
    Application app(u"LaunchTest");
    // Must come before the message is sent, as the registry value decides between Parlet and the
    // composer.
    install_parlet();
    services().send_sms(u"+15551234");
    EXPECT_EQ(only_start(),
              (std::pair<std::string, std::string>{"\\Program Files\\Parlet\\Parlet.exe", "open:+15551234"}));
    EXPECT_FALSE(app.window_host().is_paused());
}

TEST_F(Launchers, SmsGoesToTheComposerAndPausesWithoutParlet) {
    Application app(u"LaunchTest");
    // No stores are set up here: the device already has one called SMS.
    services().send_sms(u"+15551234");
    EXPECT_EQ(only_start(), (std::pair<std::string, std::string>{"\\Windows\\Tmail.exe",
                                                                 "-service \"SMS\" -to \"+15551234\" -body \"\""}));
    EXPECT_TRUE(app.window_host().is_paused());
}

TEST_F(Launchers, MailProgramFollowsTheSystemVersion) {
    // The versions lie on both sides of the change of mail program: 2.1 still starts pmail.exe,
    // 3.0 and 5.2 start Tmail.exe. An empty address starts the program too, with a bare mailto:
    // line.
    const struct {
        DeviceVersion version;
        std::u16string address;
        std::pair<std::string, std::string> start;
    } cases[] = {
        {{5, 2}, u"ann@example.org", {"\\Windows\\Tmail.exe", "mailto:ann@example.org"}},
        {{2, 1}, u"ann@example.org", {"\\Windows\\pmail.exe", "mailto:ann@example.org"}},
        {{3, 0}, u"", {"\\Windows\\Tmail.exe", "mailto:"}},
    };
    for (const auto& c : cases) {
        // The log would otherwise keep the starts of earlier rounds, and only_start accepts just
        // one.
        std::filesystem::remove(device_.host_path(u"\\Temp\\launches.log"));
        ASSERT_TRUE(device_set_version(c.version));
        services().send_email(c.address);
        EXPECT_EQ(only_start(), c.start) << c.version.major;
    }
}

TEST_F(Launchers, CallAndPageStartTheDiallerAndTheBrowserAndPause) {
    Application app(u"LaunchTest");
    EXPECT_EQ(services().make_call(u"+15551234"), 1);
    EXPECT_TRUE(app.window_host().is_paused());
    // Started programs record themselves in their own time: one at a time keeps the order.
    ASSERT_EQ(launches(1).size(), 1u);
    // The address is passed as the whole command line, without quotes, and its space is kept.
    services().open_url(u"http://example.org/a b");
    // The log was not cleared after the call, so both starts are expected, the dialler's first.
    const std::vector<std::string> lines = launches(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(program_and_line(lines[0]), (std::pair<std::string, std::string>{"\\Windows\\cprog.exe", "+15551234"}));
    EXPECT_EQ(program_and_line(lines[1]),
              (std::pair<std::string, std::string>{"\\Windows\\iexplore.exe", "http://example.org/a b"}));
}

TEST_F(Launchers, CallWithoutTheDiallingModuleAnswersZero) {
    // The dialling module is taken away so that the call fails; 0 is the failure answer, where the
    // other tests get 1.
    std::filesystem::remove(device_.host_path(u"\\Windows\\phone.dll"));
    EXPECT_EQ(make_call(u"+15551234"), 0);
}

TEST_F(Launchers, ProgramPathsAreExpandedAndLowerCase) {
    // The same string is used for all four calls, so each must replace the previous path and not
    // append to it.
    std::u16string path;
    EXPECT_TRUE(services().camera_path(path));
    EXPECT_EQ(path, u"\\windows\\camera.exe");
    EXPECT_TRUE(services().browser_path(path));
    EXPECT_EQ(path, u"\\windows\\iexplore.exe");
    EXPECT_TRUE(services().calendar_path(path));
    EXPECT_EQ(path, u"\\windows\\poutlook.exe");
    EXPECT_TRUE(services().activesync_path(path));
    EXPECT_EQ(path, u"\\windows\\repllog.exe");
}

}  // namespace
