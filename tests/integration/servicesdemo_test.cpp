// The shell services in real processes under X: refreshes read what the device console set,
// injected call events reach every program with the line open, the launchers start the phone's
// programs, and the device console's defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "console_run.h"
#include "demo_record.h"
#include "tests/support/temp_device.h"
#include "x11_session.h"

namespace {

// Gone, or ended and waiting for its parent to collect it.
bool ended(const std::string& pid) {
    // Opening fails once the process is gone, so the stream is not good. A process that has ended
    // but is not yet collected still has its entry, with the state letter Z.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text;
    std::getline(stat, text);
    // The second field is the program's name in parentheses and may itself hold blanks or
    // parentheses, so the fields are counted from the last one: in "412 (a) b) Z 1" the state
    // letter stands two characters after it.
    const std::size_t paren = text.rfind(')');
    return !stat.good() || (paren != std::string::npos && text.substr(paren + 2, 1) == "Z");
}

struct Output {
    int code;
    std::string text;
};

// Runs each test on a device folder of its own. The demos run as shell commands in threads, and
// the tests follow them only through the record files they append to and through the X display.
class ServicesDemo : public testing::Test {
protected:
    ServicesDemo() : device_(TempDevice::Source::BuildDevice) {}

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // An unset or empty DISPLAY counts as none. The skip returns from here and the test body
        // does not run, so turn_ stays null.
        if (!display || !*display || !x11_.ok())
            GTEST_SKIP() << "no X display";
        // The demos and the programs they start map windows that may take the focus.
        turn_ = std::make_unique<ScreenTurn>();
    }

    // The demos do not end by themselves, so each is killed before its future is waited for. One
    // that has written no "pid" line yet cannot be killed this way: the wait then lasts until its
    // time-out of 120 seconds. The body runs before the members go, so the demos are over while
    // the device folder and the screen turn still exist.
    ~ServicesDemo() override {
        for (auto& [name, exit] : demos_) {
            end(name);
            exit.wait();
        }
    }

    // Ends a demo that this test started, by its process id.
    void end(const std::string& name) {
        // The id comes from the demo's own "pid N" line, because the shell started by std::system
        // and the timeout command have other ids. With the demo dead both of them return and the
        // future becomes ready.
        for (const std::string& line : record(name))
            if (line.rfind("pid ", 0) == 0)
                std::system(("kill -KILL " + line.substr(4) + " >/dev/null 2>&1").c_str());
    }

    // devicectl with the arguments (each one shell word), bounded.
    Output devicectl(const std::string& arguments) {
        const ConsoleOutput out = run_devicectl(device_.root(), arguments);
        return {out.code, out.text};
    }

    // Starts one demo; its record goes to <root>/<name>.txt.
    void start(const std::string& name, const std::string& command_line, const std::string& refresh_ms = "") {
        // The name is both the application name and the record's file name. It must differ among
        // demos running on the device: a second start under a running name would hand its command
        // line over and exit with 10 instead of running.
        std::string command = "ORVANE_DEVICE_ROOT=" + shell_word(device_.root()) +
                              " ORV_SERVICESDEMO_NAME=" + shell_word(name) +
                              " ORV_SERVICESDEMO_RECORD=" + shell_word(record_path(name));
        if (!refresh_ms.empty())
            command += " ORV_SERVICESDEMO_REFRESH_MS=" + refresh_ms;
        // The shell's report of a killed demo goes with the demo's own errors.
        command += " timeout -s KILL 120 " + shell_word(SERVICESDEMO_PATH) + " " + shell_word(command_line) + " 2>>" +
                   shell_word(record_path(name) + ".err");
        // std::system blocks until the demo ends, hence the thread. The command is captured by
        // copy since the thread outlives this call, and the future is kept because the destructor
        // of a dropped one would wait here for the demo.
        demos_.emplace_back(name, std::async(std::launch::async, [command] { return std::system(command.c_str()); }));
    }

    std::string record_path(const std::string& name) const { return device_.root() + "/" + name + ".txt"; }

    std::vector<std::string> record(const std::string& name) const {
        // A record that does not exist yet gives no lines, so callers may look right after the
        // start.
        std::vector<std::string> lines;
        std::ifstream in(record_path(name));
        // A line still being written has no line end yet: it is read on the next look.
        for (std::string line; std::getline(in, line) && !in.eof();)
            lines.push_back(line);
        return lines;
    }

    // Index of the first line at or after from that starts with prefix; -1 after the time-out.
    int wait_for_prefix(const std::string& name, const std::string& prefix, int from = 0, int timeout_ms = 15000) {
        // Each look reads the whole record again. The file is only appended to, so an index found
        // once stays valid for later calls and can be compared with others to prove an order.
        int found = -1;
        wait_until(
            [&] {
                const std::vector<std::string> lines = record(name);
                for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i)
                    if (lines[i].rfind(prefix, 0) == 0) {
                        found = static_cast<int>(i);
                        return true;
                    }
                return false;
            },
            timeout_ms);
        return found;
    }

    // Members are destroyed from the last to the first, so the folder holding the records goes
    // after everything else.
    TempDevice device_;
    X11Session x11_;
    std::vector<std::pair<std::string, std::future<int>>> demos_;
    std::unique_ptr<ScreenTurn> turn_;
};

TEST_F(ServicesDemo, TheNextRefreshReadsWhatTheConsoleSetInListenerOrder) {
    start("Refresh", "", "300");
    ASSERT_GE(wait_for_prefix("Refresh", "ready"), 0);
    ASSERT_EQ(devicectl("power battery 40").code, 0);
    ASSERT_EQ(devicectl("unread sms 3").code, 0);
    // A refresh may fall between the two console commands, so the line waited for has both new
    // values: 40 reads as 0.40 and the count as 3.
    const int first = wait_for_prefix("Refresh", "listener 1 status_refresh battery 0.40 memory 0.50 sms 3");
    ASSERT_GE(first, 0);
    // This wait also makes sure that the line after the first is written before it is read by
    // index below.
    ASSERT_GE(wait_for_prefix("Refresh", "listener 2", first), first + 1);
    const std::vector<std::string> lines = record("Refresh");
    // The rest of both lines must agree: the two listeners were told of the same refresh, the
    // first one first, and read the same state.
    EXPECT_EQ(lines[first + 1], "listener 2" + lines[first].substr(std::string("listener 1").size()));
}

TEST_F(ServicesDemo, ActivationSendsOneRefreshWithItsOtherFlags) {
    // No interval is given, so no timer sends refreshes and the flags looked for can only come
    // from an activation.
    start("Activate", "");
    start("Other", "");
    ASSERT_GE(wait_for_prefix("Activate", "ready"), 0);
    ASSERT_GE(wait_for_prefix("Other", "ready"), 0);
    const unsigned long window = x11_.wait_for_window("FacetorClass_Activate", 10000);
    const unsigned long other = x11_.wait_for_window("FacetorClass_Other", 10000);
    ASSERT_NE(window, 0u);
    ASSERT_NE(other, 0u);
    // Away and back: the demo is activated again. Windows of other tests may take the focus
    // meanwhile, so the move is made again until the activation shows.
    const std::string activated = "listener 1 status_refresh catalog_changed tasks_changed contacts_changed";
    bool seen = false;
    for (int attempt = 0; attempt < 10 && !seen; ++attempt) {
        x11_.focus(other);
        sleep_ms(100);
        x11_.focus(window);
        seen = wait_for_prefix("Activate", activated, 0, 1000) >= 0;
    }
    EXPECT_TRUE(seen);
}

TEST_F(ServicesDemo, RingAndHangUpReachTwoProgramsInOrder) {
    start("LineA", "");
    start("LineB", "");
    ASSERT_GE(wait_for_prefix("LineA", "lines open 1"), 0);
    ASSERT_GE(wait_for_prefix("LineB", "lines open 1"), 0);
    ASSERT_EQ(devicectl("line ring --rings 3 +15551234").code, 0);
    // Both programs must have written the count before the hang-up. They look at it every 20 ms,
    // and a hang-up in between would set it back unseen.
    for (const char* name : {"LineA", "LineB"})
        ASSERT_GE(wait_for_prefix(name, "ring 3"), 0) << name;
    ASSERT_EQ(devicectl("line hangup").code, 0);
    for (const char* name : {"LineA", "LineB"}) {
        const int caller = wait_for_prefix(name, "caller +15551234");
        const int three = wait_for_prefix(name, "ring 3");
        // Counts start at 0 and only changes are written, so "ring 0" cannot stand before the
        // first ring. If it is missing, the index is -1 and the last comparison fails.
        const int zero = wait_for_prefix(name, "ring 0");
        EXPECT_GE(caller, 0) << name;
        EXPECT_LT(caller, three) << name;
        EXPECT_LT(three, zero) << name;
    }
    EXPECT_EQ(devicectl("unread calls").text, "1\n");
    EXPECT_EQ(devicectl("line answer").code, 1);  // the call is over
}

TEST_F(ServicesDemo, AnEndedProgramDoesNotBlockTheConsole) {
    start("Ended", "");
    ASSERT_GE(wait_for_prefix("Ended", "lines open 1"), 0);
    const std::string lines_dir = device_.root() + "/.system/lines";
    std::size_t endpoints = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lines_dir))
        endpoints += entry.is_socket();
    ASSERT_EQ(endpoints, 1u);
    end("Ended");
    // The process must be gone before the console rings, or the line would still have a live
    // listener. Waiting leaves the future valid, so the destructor can wait on it again.
    demos_.back().second.wait();
    EXPECT_EQ(devicectl("line ring --rings 2 +1").code, 0);
    EXPECT_EQ(devicectl("line hangup").code, 0);
    // A killed program cannot remove its own socket, so an empty folder shows that the console's
    // commands cleared it away.
    EXPECT_TRUE(std::filesystem::is_empty(lines_dir));
}

TEST_F(ServicesDemo, LaunchersStartTheirProgramsWhichShowTheirTitleAndCloseOnRequest) {
    const struct {
        const char* word;
        // Registers an install folder before the start, which turns the same "sms" word from Tmail
        // to Parlet. The value stays set for the later rows, so the plain "sms" row has to come
        // first.
        bool parlet;
        const char* program;
        const char* line;
        const char* title;
    } cases[] = {
        {"call +15551234", false, "cprog", "+15551234", "Phone"},
        {"sms +15551234", false, "Tmail", "-service \"SMS\" -to \"+15551234\" -body \"\"", "Messaging"},
        {"sms +15551234", true, "Parlet", "open:+15551234", "Parlet"},
        {"email ann@example.org", false, "Tmail", "mailto:ann@example.org", "Messaging"},
        {"url http://example.org/", false, "iexplore", "http://example.org/", "Internet Explorer"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Tmail is started by two of the rows; without clearing, the wait for the later one could
        // be met by the earlier launch.
        ASSERT_EQ(devicectl("launches --clear").code, 0);
        if (c.parlet) {
            ASSERT_EQ(devicectl("reg set 'HKEY_LOCAL_MACHINE\\Software\\Apps\\Orvane Parlet' InstallDir sz "
                                "'\\Program Files\\Parlet'")
                          .code,
                      0);
        }
        // The demos of earlier rows still run, so every row needs a new name to start a program of
        // its own.
        start("Launch" + std::to_string(run++), c.word);
        const Output started = devicectl(std::string("launches --wait ") + c.program + " 20");
        ASSERT_EQ(started.code, 0) << started.text;
        // The answer's fields are parted by tabs: the command line follows the last tab, and the
        // process id stands between the first and the second.
        const std::size_t tab = started.text.rfind('\t');
        EXPECT_EQ(started.text.substr(tab + 1), std::string(c.line) + "\n");
        const unsigned long window = x11_.wait_for_window(c.program, 10000);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(x11_.title(window), c.title);
        x11_.request_close(window);
        const std::size_t pid_start = started.text.find('\t') + 1;
        const std::string pid = started.text.substr(pid_start, started.text.find('\t', pid_start) - pid_start);
        EXPECT_TRUE(wait_until([&] { return ended(pid); }, 10000)) << pid;
    }
}

TEST_F(ServicesDemo, AProgramsSettingsNameItsClassAndKeepItOpen) {
    // The settings are found by the program's file name and are written before it starts.
    const std::string key = "'HKEY_LOCAL_MACHINE\\Software\\Orvane\\Device\\Programs\\camera.exe'";
    ASSERT_EQ(devicectl("reg set " + key + " Class sz CameraClass").code, 0);
    ASSERT_EQ(devicectl("reg set " + key + " IgnoreClose dword 1").code, 0);
    // If an assertion below returns early, this future's destructor waits for the program, at most
    // the 60 seconds of its time-out.
    auto camera = std::async(std::launch::async, [&] {
        return std::system(("ORVANE_DEVICE_ROOT=" + shell_word(device_.root()) + " timeout -s KILL 60 " +
                            shell_word(device_.host_path(u"\\Windows\\camera.exe")) + " 'take a picture' 2>/dev/null")
                               .c_str());
    });
    const Output started = devicectl("launches --wait camera 20");
    ASSERT_EQ(started.code, 0) << started.text;
    const std::size_t pid_start = started.text.find('\t') + 1;
    const std::string pid = started.text.substr(pid_start, started.text.find('\t', pid_start) - pid_start);
    const unsigned long window = x11_.wait_for_window("CameraClass", 10000);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(x11_.title(window), "Camera");
    x11_.request_close(window);
    // Here the wait is meant to run out: the program must still live half a second after the
    // request.
    EXPECT_FALSE(wait_until([&] { return ended(pid); }, 500));
    // Since it ignores the request, only the kill lets the wait below return soon.
    std::system(("kill -KILL " + pid + " >/dev/null 2>&1").c_str());
    camera.wait();
}

TEST_F(ServicesDemo, AFreshDeviceReportsItsDefaults) {
    const Output status = devicectl("status");
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(status.text,
              "power on\nbattery 100\nmemory.phys 67108864 33554432\nmemory.virtual 33554432 25165824\n"
              "phone.operator Orvane\nphone.signal 80\nconnection.network off\nconnection.desktop off\n"
              "bluetooth off\nunread.sms 0\nunread.email 0\nunread.calls 0\nsound ring\nversion 5.2\n"
              "stores SMS,Mail\nlines 1\n");
    const struct {
        const char* arguments;
        int code;
    } refused[] = {{"power battery 101", 2},        {"memory phys 1M 2M", 2}, {"bluetooth maybe", 2},
                   {"line ring --rings", 2},        {"version 5", 2},         {"store remove Fax", 1},
                   {"launches --wait nothing 0", 1}};
    for (const auto& r : refused)
        EXPECT_EQ(devicectl(r.arguments).code, r.code) << r.arguments;
}

TEST_F(ServicesDemo, EachValueReadsBackAsItWasSet) {
    const struct {
        const char* set;
        const char* get;
        const char* shown;
    } cases[] = {
        {"power battery unknown", "power battery", "unknown\n"},
        {"power battery 7", "power battery", "7\n"},
        {"memory phys 2M 512K", "memory phys", "2097152 524288\n"},
        {"memory virtual 4096 4096", "memory virtual", "4096 4096\n"},
        {"phone operator 'Orvane Mobile'", "phone operator", "Orvane Mobile\n"},
        {"phone operator none", "phone operator", "none\n"},
        {"phone signal 65", "phone signal", "65\n"},
        {"connection network 'Home WiFi'", "connection", "network Home WiFi\ndesktop off\n"},
        {"bluetooth discoverable", "bluetooth", "discoverable\n"},
        {"unread email 4", "unread email", "4\n"},
        {"sound vibrate", "sound", "vibrate\n"},
        {"version 2.1", "version", "2.1\n"},
        {"store add Fax", "store list", "SMS\nMail\nFax\n"},
        {"store remove mail", "store", "SMS\nFax\n"},
        {"line add --media 0x10 --versions 0x20000-0x20001 --name Modem", "line list",
         "0 media 4 versions 0x20000-0x20002 call idle rings 0 name Voice line\n"
         "1 media 16 versions 0x20000-0x20001 call idle rings 0 name Modem\n"},
        {"line ring --line 0 --rings 2 +1", "line list",
         "0 media 4 versions 0x20000-0x20002 call offering rings 2 name Voice line\n"
         "1 media 16 versions 0x20000-0x20001 call idle rings 0 name Modem\n"},
        {"line remove 1", "line list", "0 media 4 versions 0x20000-0x20002 call offering rings 2 name Voice line\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(devicectl(c.set).code, 0) << c.set;
        EXPECT_EQ(devicectl(c.get).text, c.shown) << c.set;
    }
}

}  // namespace
