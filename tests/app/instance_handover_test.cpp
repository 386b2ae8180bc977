#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "framework/app/application.h"
#include "mutex_probe.h"
#include "platform/window/window.h"
#include "tests/support/temp_device.h"

namespace {

struct Received {
    ULONG_PTR data_kind;
    DWORD bytes;
    std::u16string text;
};

// At namespace scope because a window procedure is a plain function with no fixture to reach;
// SetUp empties it, so nothing carries over between tests.
std::vector<Received> received;

LRESULT recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        // The data belongs to the sender and is valid only during this message, so the text is
        // copied. cbData counts bytes and the text has no terminating zero, hence the explicit
        // length of cbData / 2 units.
        received.push_back(
            {data->dwData, data->cbData, std::u16string(static_cast<const char16_t*>(data->lpData), data->cbData / 2)});
        return TRUE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class InstanceHandOver : public testing::Test {
protected:
    void SetUp() override { received.clear(); }
    void TearDown() override {
        // Releases the mutex even when a failed assertion left the test early; with nothing held
        // the call does nothing.
        Application::show_running_instance_close_bracket();
        // Windows go before their classes, because a class cannot be unregistered while a window
        // of it exists.
        for (HWND w : windows_)
            DestroyWindow(w);
        for (const std::u16string& name : classes_)
            UnregisterClassW(name.c_str(), 0);
    }

    HWND make_window(const std::u16string& class_name, const std::u16string& title, HWND parent = 0) {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = &recording_proc;
        window_class.lpszClassName = class_name.c_str();
        // Registering the same name again fails, as with the second Dialog window. The window is
        // still created from the existing class, and the name is listed once for the cleanup.
        if (RegisterClassW(&window_class))
            classes_.push_back(class_name);
        const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_VISIBLE;
        const HWND w =
            CreateWindowExW(0, class_name.c_str(), title.c_str(), style, 0, 0, 10, 10, parent, 0, 0, nullptr);
        if (w)
            windows_.push_back(w);
        return w;
    }

    TempDevice device_;
    std::vector<HWND> windows_;
    std::vector<std::u16string> classes_;
};

TEST_F(InstanceHandOver, HandsTheCommandLineToTheRunningWindow) {
    struct Case {
        std::u16string command_line;
        std::u16string arrives;
    };
    const Case cases[] = {
        {u"run", u"run"},
        {u"", u"%CommandLineEmpty%"},
        {u"lockoff with \u00e9 and spaces", u"lockoff with \u00e9 and spaces"},
    };
    ASSERT_NE(make_window(u"FacetorClass_HandTest", u"HandTest"), 0u);
    for (const Case& c : cases) {
        received.clear();
        EXPECT_TRUE(Application::show_running_instance_open_bracket(c.command_line, u"HandTest"));
        // Closing in each round gives the mutex back before the next case opens it again.
        Application::show_running_instance_close_bracket();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].data_kind, 0u);
        EXPECT_EQ(received[0].bytes, c.arrives.size() * 2);  // no terminating zero
        EXPECT_EQ(received[0].text, c.arrives);
    }
}

TEST_F(InstanceHandOver, FindsNothingWithoutAWindowOfTheClass) {
    // The title matches but the class does not, so the title alone is not enough for an ordinary
    // window.
    ASSERT_NE(make_window(u"FacetorClass_Other", u"HandTest"), 0u);
    const HWND parent = make_window(u"HandTestParent", u"parent");
    ASSERT_NE(make_window(u"FacetorClass_HandTest", u"child", parent), 0u);  // children do not count
    EXPECT_FALSE(Application::show_running_instance_open_bracket(u"run", u"HandTest"));
    EXPECT_TRUE(received.empty());
}

TEST_F(InstanceHandOver, ComparesTheClassWholeAndWithCase) {
    // One class differs in case and the other is longer by one character; a comparison that
    // ignored case or looked at the beginning alone would accept one of them.
    ASSERT_NE(make_window(u"FacetorClass_handtest", u"x"), 0u);
    ASSERT_NE(make_window(u"FacetorClass_HandTest2", u"x"), 0u);
    EXPECT_FALSE(Application::show_running_instance_open_bracket(u"run", u"HandTest"));
    EXPECT_TRUE(received.empty());
}

TEST_F(InstanceHandOver, ADialogTitledWithTheNameCountsAndComesToTheFront) {
    const HWND other = make_window(u"Dialog", u"Something else");
    ASSERT_NE(other, 0u);
    // A dialog with another title is no match, yet the mutex is now held, so it is closed before
    // the second attempt.
    EXPECT_FALSE(Application::show_running_instance_open_bracket(u"run", u"HandTest"));
    Application::show_running_instance_close_bracket();

    const HWND dialog = make_window(u"Dialog", u"HandTest");
    ASSERT_NE(dialog, 0u);
    // Puts the other window in front first, so that the final check shows the open bracket itself
    // raised the dialog.
    SetForegroundWindow(other);
    EXPECT_TRUE(Application::show_running_instance_open_bracket(u"run", u"HandTest"));
    EXPECT_TRUE(received.empty());  // the command line is dropped
    EXPECT_EQ(GetForegroundWindow(), dialog);
}

TEST_F(InstanceHandOver, TheMutexIsHeldFromTheOpenToTheCloseBracket) {
    EXPECT_TRUE(mutex_free_for_others(u"FacetorClass_HandTest"));
    // The result is false because no window exists, and the mutex is held all the same: a first
    // instance keeps it while it starts up.
    EXPECT_FALSE(Application::show_running_instance_open_bracket(u"run", u"HandTest"));
    EXPECT_FALSE(mutex_free_for_others(u"FacetorClass_HandTest"));  // later starts wait here
    Application::show_running_instance_close_bracket();
    EXPECT_TRUE(mutex_free_for_others(u"FacetorClass_HandTest"));
    Application::show_running_instance_close_bracket();  // nothing held: does nothing
    EXPECT_TRUE(mutex_free_for_others(u"FacetorClass_HandTest"));
}

// A line too long to travel between processes is refused with a log line; the instance runs on,
// so the start still ends.
TEST_F(InstanceHandOver, ALineOverTheLimitIsRefusedWithALogLine) {
    constexpr char16_t ORVANE_KEY[] = u"HKEY_CURRENT_USER\\Software\\Orvane";
    ASSERT_TRUE(registry_set_dword(ORVANE_KEY, u"Log", 1));
    ASSERT_NE(make_window(u"FacetorClass_HandTest", u"HandTest"), 0u);
    // One character over the limit: 1048576 / 2 + 1 = 524289 characters, or 1048578 bytes, the
    // number in the log line below. Dropping one character with substr(1) gives exactly 1048576
    // bytes, which is accepted.
    const std::u16string line(COPYDATA_MAX_BYTES / 2 + 1, u'x');
    EXPECT_TRUE(Application::show_running_instance_open_bracket(line, u"HandTest"));
    EXPECT_TRUE(received.empty());
    Application::show_running_instance_close_bracket();
    EXPECT_TRUE(Application::show_running_instance_open_bracket(line.substr(1), u"HandTest"));
    EXPECT_EQ(received.size(), 1u) << "a line at the limit travels";
    registry_set_dword(ORVANE_KEY, u"Log", 0);
    log() << "";
    std::ifstream in(device_.host_path(u"\\Temp\\" + expand_path(u"%app_name%.txt")), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string text;
    // The log holds two bytes per character. The loop passes over the first two bytes and keeps
    // the low byte of each pair, which is enough for the plain ASCII message searched for.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    EXPECT_NE(text.find("Application::EnumProc command line refused: 1048578 bytes are over the limit of 1048576\n"),
              std::string::npos);
}

}  // namespace
