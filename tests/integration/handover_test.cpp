// The hand-over between starts when the running instance misbehaves: it hangs, it is killed
// while a start waits for it, it received an announcement that a start left behind, or another
// client sends it malformed messages.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "formdemo_fixture.h"

namespace {

bool ended(std::future<int>& start) { return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

TEST_F(FormDemo, AStartWhoseInstanceIsKilledWhileItWaitsStartsNormally) {
    DemoProcesses demo("Killed");
    unsigned long window = 0;
    const int pid = start_first_hung(demo, window);
    ASSERT_GT(pid, 0);
    std::future<int> start = demo.start("after kill");
    sleep_ms(2000);  // the start found the window and waits for its answer
    ::kill(pid, SIGKILL);
    std::erase(stopped_, pid);
    first_.wait();
    ASSERT_NE(x_.wait_for_window(demo.window_class(), START_MS), 0u) << "the start did not become the instance";
    EXPECT_FALSE(ended(start)) << "the start ended as handed over while nothing runs";
    EXPECT_TRUE(wait_until([&] { return lines_starting(demo, "ready").size() == 2; }, START_MS));
    first_ = std::move(start);
    close_first(demo, x_.wait_for_window(demo.window_class(), START_MS));
}

TEST_F(FormDemo, StartsBesideAHungInstanceLeaveOneRunningThatGetsTheOtherLines) {
    DemoProcesses demo("Hung");
    unsigned long window = 0;
    const int pid = start_first_hung(demo, window);
    ASSERT_GT(pid, 0);
    for (const char* line : {"one", "two", "three"})
        starts_.push_back(demo.start(line));
    // Each start may wait for the hung instance once before it passes it over.
    wait_until([&] { return std::count_if(starts_.begin(), starts_.end(), ended) >= 2; }, 60000);
    sleep_ms(200);
    const char* names[] = {"one", "two", "three"};
    std::vector<std::string> expected;
    int running = -1;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        if (!ended(starts_[i])) {
            EXPECT_EQ(running, -1) << "two starts still run";
            running = static_cast<int>(i);
            continue;
        }
        EXPECT_EQ(starts_[i].get(), EXIT_HANDED_OVER) << names[i];
        expected.push_back(std::string("line ") + names[i]);
    }
    ASSERT_NE(running, -1) << "every start ended: no instance took the lines";
    for (const std::string& line : expected)
        EXPECT_TRUE(demo.wait_for_line(line, EVENT_MS)) << line;
    // Going on, the hung instance takes none of the announcements the starts left with it.
    resume(pid);
    sleep_ms(1500);
    std::vector<std::string> got = lines_starting(demo, "line ");
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// A start that gave up on a hung instance leaves its announcement queued there; the next start
// reuses its X client slot and so the id of its IPC window. The instance must not take the old
// announcement for the new start's line ("lockoff" read as the 4 characters of "abcd": "lock").
TEST_F(FormDemo, AStaleAnnouncementIsNotTakenForTheNextStartsLine) {
    DemoProcesses demo("Stale");
    unsigned long window = 0;
    const int pid = start_first_hung(demo, window);
    ASSERT_GT(pid, 0);
    std::future<int> gave_up = demo.start("abcd", false, 3);  // killed while it waits
    gave_up.wait();
    std::future<int> next = demo.start("lockoff");
    sleep_ms(1000);
    resume(pid);
    EXPECT_EQ(next.get(), EXIT_HANDED_OVER);
    EXPECT_TRUE(demo.wait_for_line("line lockoff", EVENT_MS));
    sleep_ms(500);
    EXPECT_EQ(lines_starting(demo, "line "), std::vector<std::string>{"line lockoff"});
    close_first(demo, window);
}

// The payload property as a sender writes it: the send's identity (process, counter, random),
// wParam, dwData and the byte count, each 32 bits in the host's order, then the bytes.
std::vector<unsigned char> payload(std::uint32_t process, std::uint32_t counter, std::uint32_t nonce,
                                   std::uint32_t bytes, const std::u16string& text) {
    const std::uint32_t header[] = {process, counter, nonce, 0, 0, bytes};
    std::vector<unsigned char> out(sizeof header + text.size() * 2);
    std::memcpy(out.data(), header, sizeof header);
    std::memcpy(out.data() + sizeof header, text.data(), text.size() * 2);
    return out;
}

TEST_F(FormDemo, MalformedMessagesAreRefusedAndTheInstanceRunsOn) {
    DemoProcesses demo("Malformed");
    const unsigned long window = start_first(demo);
    ASSERT_NE(window, 0u);
    const unsigned long sender = x_.create_window();
    const long slot = static_cast<long>(x_.atom("_ORVANE_COPYDATA_0"));
    const long self = static_cast<long>(sender);
    struct Case {
        const char* what;
        std::string type;
        int format;
        long data[5];
        std::vector<unsigned char> property;  // of the slot on the sender's window; empty: none
    };
    const std::vector<Case> cases = {
        {"bytes instead of longs", "_ORVANE_COPYDATA", 8, {-1, -1, -1, -1, -1}, {}},
        {"no sender window", "_ORVANE_COPYDATA", 32, {7, 1, 1, 0, slot}, {}},
        {"a sender window that does not exist", "_ORVANE_COPYDATA", 32, {7, 1, 1, 0x3ffff0, slot}, {}},
        {"no payload", "_ORVANE_COPYDATA", 32, {7, 2, 1, self, slot}, {}},
        {"a property other than a payload slot",
         "_ORVANE_COPYDATA",
         32,
         {7, 3, 1, self, static_cast<long>(x_.atom("WM_NAME"))},
         {}},
        {"the payload of another send", "_ORVANE_COPYDATA", 32, {7, 4, 1, self, slot}, payload(7, 5, 1, 4, u"no")},
        {"an odd byte count", "_ORVANE_COPYDATA", 32, {7, 6, 1, self, slot}, payload(7, 6, 1, 3, u"no")},
        {"more bytes told than held", "_ORVANE_COPYDATA", 32, {7, 7, 1, self, slot}, payload(7, 7, 1, 64, u"no")},
        {"a count over the limit", "_ORVANE_COPYDATA", 32, {7, 8, 1, self, slot}, payload(7, 8, 1, 0xFFFFFFFEu, u"no")},
        {"a header cut short", "_ORVANE_COPYDATA", 32, {7, 9, 1, self, slot}, {1, 2, 3}},
        {"an answer nobody waits for", "_ORVANE_COPYDATA_ACK", 32, {7, 10, 1, 1, 0}, {}},
        {"a system message posted from outside", "_ORVANE_POST", 32, {0x4A, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        if (!c.property.empty())
            x_.set_property(sender, "_ORVANE_COPYDATA_0", "_ORVANE_BYTES", c.property);
        x_.send_client_message(window, c.type, c.format, c.data);
    }
    // A well-formed message of the same kind after them is taken: the instance runs on and the
    // malformed ones were refused for what they are.
    x_.set_property(sender, "_ORVANE_COPYDATA_0", "_ORVANE_BYTES", payload(7, 11, 1, 4, u"ok"));
    x_.send_client_message(window, "_ORVANE_COPYDATA", 32, {7, 11, 1, self, slot});
    EXPECT_TRUE(demo.wait_for_line("line ok", EVENT_MS));
    EXPECT_EQ(demo.start("after").get(), EXIT_HANDED_OVER);
    EXPECT_TRUE(demo.wait_for_line("line after", EVENT_MS));
    EXPECT_EQ(lines_starting(demo, "line "), (std::vector<std::string>{"line ok", "line after"}));
    close_first(demo, window);
}

}  // namespace
