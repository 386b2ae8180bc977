// The window host's log lines are read by people and tools following a start or a key press:
// their texts stay as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "framework/app/application.h"
#include "framework/app/game_base.h"
#include "platform/window/window.h"
#include "tests/support/temp_device.h"

namespace {

// The host's log switch sits under this per-user key, as the value "Log".
constexpr char16_t ORVANE_KEY[] = u"HKEY_CURRENT_USER\\Software\\Orvane";

// Each test starts an Application on a temporary device with logging on, then matches regular
// expressions against the log file it left there.
class LogLines : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registry_set_dword(ORVANE_KEY, u"Log", 1));
        log() << "";  // the log reads its switch on every call
        ASSERT_TRUE(log_enabled());
    }
    void TearDown() override {
        // The application goes first, while the switch is still 1 and device_ still exists.
        app_.reset();
        registry_set_dword(ORVANE_KEY, u"Log", 0);
        // One more call makes the log take in the cleared switch, so that logging does not stay on
        // for later tests in the process.
        log() << "";
    }

    // The log file as ASCII text (every line here is ASCII), without its byte-order mark.
    std::string log_text() const {
        // Binary mode keeps the two-byte units intact, with no line-end translation on the way.
        std::ifstream in(device_.host_path(u"\\Temp\\" + expand_path(u"%app_name%.txt")), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::string text;
        // The file holds little-endian 16-bit units, so the low byte of each is the ASCII
        // character. Bytes FF FE 47 00 0A 00 give "G\n". A missing file or a bare mark gives an
        // empty text, and an odd last byte is left out.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i];
        return text;
    }
    // The file is read again from its start at each call, so a pattern matches a line written at
    // any time before it. Order is checked just within one pattern.
    void expect_logged(const std::string& pattern) const {
        EXPECT_TRUE(std::regex_search(log_text(), std::regex(pattern))) << pattern << "\nin:\n" << log_text();
    }
    LRESULT send(UINT message, WPARAM wparam, LPARAM lparam) {
        return SendMessageW(app_->window_host().main_window(), message, wparam, lparam);
    }

    TempDevice device_;
    // Declared after device_, so it is destroyed before the device even when a test ends early.
    std::unique_ptr<Application> app_;
};

TEST_F(LogLines, TheStartWritesItsStepsWithTheTickCountInFront) {
    app_ = std::make_unique<Application>(u"LogStart");
    // Steps 0 to 5 must stand on adjacent lines, apart from the optional capability line. Other
    // lines may come between step 5 and the constructor's own line.
    expect_logged(
        "(^|\n)[0-9]+ GameBase 0\n[0-9]+ GameBase 1\n[0-9]+ GameBase 2\n[0-9]+ GameBase 3\n[0-9]+ GameBase 4\n"
        "(static_capability_is_smartphone=PocketPC\n)?"  // asked once a process, inside the creation
        "[0-9]+ GameBase 5\n(.*\n)*Application::Application\\(\\) this=[0-9]+\n");
    // The destructor writes the line searched for next, so the application must be gone by then.
    app_.reset();
    expect_logged("\nApplication::~Application\\(\\)\n");
}

TEST_F(LogLines, KeysAndCharactersAreLoggedWithTheirNamesAndTicks) {
    app_ = std::make_unique<Application>(u"LogKeys");
    struct Case {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        const char* pattern;
    };
    // Keys are logged as number and name, lParam as a signed 32-bit number: 0xC0000001 becomes
    // -1073741823. A hot key carries its virtual key in the high word, so VK_F3 (114) gives 114 *
    // 65536 = 7471104, while the 7 is its wParam.
    const Case cases[] = {
        {WM_KEYDOWN, VK_F1, 1, "\nWM_KEYDOWN = 112\\(SOFT_LEFT\\) lParam=1 ticks=[0-9]+\n"},
        {WM_KEYUP, 'Q', 3, "\nWM_KEYUP = 81\\(Q\\) lParam=3 ticks=[0-9]+\n"},
        {WM_KEYUP, 'Q', static_cast<LPARAM>(0xC0000001u), "\nWM_KEYUP = 81\\(Q\\) lParam=-1073741823 ticks=[0-9]+\n"},
        {WM_KEYDOWN, VK_F5, 1, "\nWM_KEYDOWN = 116\\(None\\) lParam=1 ticks=[0-9]+\n"},
        {WM_HOTKEY, 7, MAKELPARAM(0, VK_F3), "\nWM_HOTKEY = 7\\(CALL_MAKE\\) lParam=7471104 ticks=[0-9]+\n"},
        {WM_CHAR, 'a', 1, "\nWM_CHAR=a lParam=1 ticks=[0-9]+\n"},
        {WM_CHAR, 13, 1, "\nWM_CHAR=\r lParam=1 ticks=[0-9]+\n"},  // logged, though not passed on
    };
    // The two 'Q' rows differ in lParam, so neither can pass on the other's line.
    for (const Case& c : cases) {
        send(c.message, c.wparam, c.lparam);
        expect_logged(c.pattern);
    }
}

TEST_F(LogLines, TheHandOverLogsItsSearchAndItsFind) {
    app_ = std::make_unique<Application>(u"LogHandOver");
    const HWND window = app_->window_host().main_window();
    // The window found is the one this process has just made, so both sides of the hand-over write
    // to the same log.
    EXPECT_TRUE(Application::show_running_instance_open_bracket(u"run now", u"LogHandOver"));
    Application::show_running_instance_close_bracket();
    expect_logged(
        "\nApplication::show_running_instance_open_bracket cmd_line=run now\n"
        "Application::EnumProc window found hwnd=" +
        std::to_string(static_cast<int>(window)) + " 1\nApplication::EnumProc window found 2\n");
}

}  // namespace
