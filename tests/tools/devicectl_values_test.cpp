// The phone's values on the console: status shows every one, the power state included, and a
// refused value says what is wrong with it before the usage line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_device.h"
#include "tests/tools/devicectl_run.h"

namespace {

// The line of status that starts with the name, without its end; empty when none does.
std::string status_line(const std::string& status, const std::string& name) {
    const std::string start = name + " ";
    for (std::size_t at = 0; at < status.size();) {
        const std::size_t end = status.find('\n', at);
        const std::string line = status.substr(at, end - at);
        if (line.rfind(start, 0) == 0)
            return line;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "";
}

TEST(DevicectlValues, StatusShowsThePowerState) {
    TempDevice device;
    const Result fresh = devicectl(device, {"status"});
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    EXPECT_EQ(fresh.out.rfind("power on\nbattery ", 0), 0u) << fresh.out;
    ASSERT_EQ(devicectl(device, {"power", "off"}).code, 0);
    const std::string state = devicectl(device, {"power"}).out;
    EXPECT_EQ(status_line(devicectl(device, {"status"}).out, "power") + "\n", "power " + state);
    EXPECT_NE(state, "on\n");
}

struct Refusal {
    std::vector<std::string> arguments;
    const char* problem;
    const char* usage;
};

TEST(DevicectlValues, ARefusedValueSaysWhatIsWrongBeforeTheUsage) {
    TempDevice device;
    const Refusal refusals[] = {
        {{"power", "battery", "150"},
         "power battery 150: a percentage from 0 to 100, or unknown",
         "usage: devicectl power battery [PERCENT|unknown]"},
        {{"power", "battery", "full"},
         "power battery full: a percentage from 0 to 100, or unknown",
         "usage: devicectl power battery [PERCENT|unknown]"},
        {{"power", "off", "now"},
         "power off now: off and on take nothing after them",
         "usage: devicectl power [off|on]"},
        {{"memory", "phys", "1M", "2M"},
         "memory phys 1M 2M: TOTAL and AVAIL in bytes (K or M after the number), AVAIL at most TOTAL",
         "usage: devicectl memory phys [TOTAL AVAIL]"},
        {{"memory", "virtual", "1M"},
         "memory virtual 1M: TOTAL and AVAIL in bytes (K or M after the number), AVAIL at most TOTAL",
         "usage: devicectl memory virtual [TOTAL AVAIL]"},
        {{"phone", "operator", ""}, "phone operator : a name, or none", "usage: devicectl phone operator [NAME|none]"},
        {{"phone", "signal", "-1"},
         "phone signal -1: a percentage from 0 to 100",
         "usage: devicectl phone signal [PERCENT]"},
        {{"connection", "network", "a", "b"},
         "connection network a b: a description, or off",
         "usage: devicectl connection network [DESCRIPTION|off]"},
        {{"bluetooth", "maybe"},
         "bluetooth maybe: off, on or discoverable",
         "usage: devicectl bluetooth [off|on|discoverable]"},
        {{"unread", "sms", "2147483648"},
         "unread sms 2147483648: a count from 0 to 2147483647",
         "usage: devicectl unread sms [N]"},
        {{"sound", "loud"}, "sound loud: ring, vibrate or silent", "usage: devicectl sound [ring|vibrate|silent]"},
        {{"version", "5"}, "version 5: MAJOR.MINOR, each from 0 to 65535", "usage: devicectl version [MAJOR.MINOR]"},
        {{"store", "add"},
         "store add: list, add NAME or remove NAME",
         "usage: devicectl store list|add NAME|remove NAME"},
        {{"status", "all"}, "status all: status takes nothing after it", "usage: devicectl status"},
    };
    for (const Refusal& r : refusals) {
        const Result got = devicectl(device, r.arguments);
        EXPECT_EQ(got.code, 2) << r.problem;
        EXPECT_EQ(got.err, std::string("devicectl: ") + r.problem + "\ndevicectl: " + r.usage + "\n");
        EXPECT_EQ(got.out, "") << r.problem;
    }
    EXPECT_EQ(devicectl(device, {"power", "battery"}).out, "100\n") << "nothing refused was stored";
}

}  // namespace
