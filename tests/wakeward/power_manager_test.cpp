/*
 * Drives the power manager through unattended-mode requests and the power button, then checks the
 * state it reports and the broadcasts that reach the lock queue. The fixture registers that queue
 * before each test and ends the registration before the queue is closed. Reading the queue empties
 * it, so a bare call of messages() throws away what the preparation sent and leaves only the
 * broadcasts of the step under test. Registrations are counted as entries of a folder on the
 * device, which also shows those made by another process.
 */
#include "platform/power_manager.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/little_endian.h"
#include "foundation/message_queue.h"
#include "tests/wakeward/wakeward_fixture.h"

namespace {

struct Broadcast {
    DWORD message;
    DWORD flags;
    DWORD length;
    std::u16string name;
};

class PowerManager : public LockQueueTest {
protected:
    void SetUp() override {
        LockQueueTest::SetUp();
        notifications_ = RequestPowerNotifications(reader_, POWER_NOTIFY_ALL);
        ASSERT_NE(notifications_, 0u);
    }
    void TearDown() override {
        // Comes before the base class closes the queue the registration refers to. A test that has
        // stopped it already sets the handle to 0.
        if (notifications_)
            StopPowerNotifications(notifications_);
        LockQueueTest::TearDown();
    }

    // The broadcasts waiting in the lock queue, decoded.
    std::vector<Broadcast> broadcasts() const {
        std::vector<Broadcast> found;
        for (const std::vector<BYTE>& bytes : messages()) {
            // EXPECT_GE reports a short message but does not leave the function, so the test below
            // it is what keeps the header reads within the bytes.
            EXPECT_GE(bytes.size(), POWER_BROADCAST_HEADER_BYTES);
            if (bytes.size() < POWER_BROADCAST_HEADER_BYTES)
                continue;
            Broadcast b{read_le32(bytes.data()), read_le32(bytes.data() + 4), read_le32(bytes.data() + 8), {}};
            EXPECT_EQ(bytes.size(), POWER_BROADCAST_HEADER_BYTES + b.length);
            // Zero units are left out, so the name ends up without its terminator; i + 1 keeps an
            // odd last byte from being read as half a unit.
            for (std::size_t i = POWER_BROADCAST_HEADER_BYTES; i + 1 < bytes.size(); i += 2)
                if (const char16_t c = static_cast<char16_t>(read_le16(bytes.data() + i)))
                    b.name += c;
            found.push_back(b);
        }
        return found;
    }

    std::size_t registrations() const {
        std::size_t count = 0;
        std::error_code error;
        // With the error argument a missing folder gives an empty range instead of an exception,
        // and the count is 0.
        for (const auto& entry : std::filesystem::directory_iterator(host(".system/power/notify"), error)) {
            (void)entry;
            ++count;
        }
        return count;
    }

    HANDLE notifications_ = 0;
};

struct Transition {
    const char* what;
    std::vector<DWORD> requests;  // unattended-mode requests before the button, in order
    bool off;
    PowerState state;
    DWORD flags;
    const char16_t* name;
};

// Requests are not counted: after 1, 1, 0 nothing is left standing and the button suspends the
// device.
TEST_F(PowerManager, TheButtonFollowsTheLastUnattendedRequest) {
    const std::vector<Transition> cases = {
        {"off without a request", {}, true, PowerState::Suspended, POWER_STATE_SUSPEND, u"suspended"},
        {"off with the request", {1}, true, PowerState::Unattended, POWER_STATE_UNATTENDED, u"unattended"},
        {"off after asking twice and releasing once",
         {1, 1, 0},
         true,
         PowerState::Suspended,
         POWER_STATE_SUSPEND,
         u"suspended"},
        {"on", {1}, false, PowerState::On, POWER_STATE_ON, u"on"},
    };
    for (const Transition& c : cases) {
        // The release comes before power_on, because a release while unattended suspends the
        // device. Both may leave broadcasts, which messages() then drops.
        ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, 0));
        ASSERT_TRUE(power_on());
        messages();
        for (DWORD request : c.requests)
            ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, request));
        ASSERT_TRUE(c.off ? power_off() : power_on()) << c.what;
        EXPECT_EQ(power_state(), c.state) << c.what;
        const std::vector<Broadcast> got = broadcasts();
        // One broadcast is due even in the last case, where the device is already on when power_on
        // is called.
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].message, PBT_TRANSITION) << c.what;
        EXPECT_EQ(got[0].flags, c.flags) << c.what;
        EXPECT_EQ(got[0].name, c.name) << c.what;
        // Length is in bytes and includes the terminator: "suspended" has 9 characters, so (9 + 1)
        // * 2 = 20.
        EXPECT_EQ(got[0].length, (got[0].name.size() + 1) * 2) << c.what;
    }
}

TEST_F(PowerManager, AReleaseWhileUnattendedSuspends) {
    ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, 1));
    ASSERT_TRUE(power_off());
    messages();
    // The release alone takes the device from unattended to suspended; the button is not pressed
    // again.
    ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, 0));
    EXPECT_EQ(power_state(), PowerState::Suspended);
    const std::vector<Broadcast> got = broadcasts();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].flags, POWER_STATE_SUSPEND);
    EXPECT_FALSE(power_unattended_requested());
}

TEST_F(PowerManager, AReleaseWhileOnChangesNothing) {
    ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, 1));
    ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, 0));
    EXPECT_EQ(power_state(), PowerState::On);
    // Unlike a repeated power_on, a release that leaves the state as it was sends nothing.
    EXPECT_TRUE(broadcasts().empty());
    EXPECT_FALSE(PowerPolicyNotify(7, 1)) << "only the unattended mode is a policy here";
}

TEST_F(PowerManager, AStoppedRegistrationGetsNothing) {
    ASSERT_TRUE(StopPowerNotifications(notifications_));
    // Keeps TearDown from stopping the registration a second time, and serves below as a handle
    // that cannot be stopped.
    notifications_ = 0;
    EXPECT_EQ(registrations(), 0u);
    ASSERT_TRUE(power_off());
    EXPECT_TRUE(broadcasts().empty());
    EXPECT_FALSE(StopPowerNotifications(notifications_));
}

TEST_F(PowerManager, TheEntryOfAnEndedProcessIsDropped) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Registers its own queue and ends without stopping anything.
        MSGQUEUEOPTIONS options = lock_queue_options(true);
        const HANDLE queue = CreateMsgQueue(u"Orvane/Other", &options);
        // _exit skips the cleanup the child inherited from the test process. The exit status
        // carries the outcome, since a failed check in the child would not reach the parent's
        // results.
        _exit(queue && RequestPowerNotifications(queue, POWER_NOTIFY_ALL) ? 0 : 1);
    }
    int status = 0;
    // The child must be reaped before the counts below, because until then its process id still
    // exists.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The fixture's entry and the child's, which outlives its process. The next broadcast is what
    // removes it.
    EXPECT_EQ(registrations(), 2u);
    ASSERT_TRUE(power_off());
    EXPECT_EQ(registrations(), 1u);
    EXPECT_EQ(broadcasts().size(), 1u) << "the living registrant still gets its broadcast";
}

TEST_F(PowerManager, OnlyNamedQueuesRegister) {
    EXPECT_EQ(RequestPowerNotifications(0, POWER_NOTIFY_ALL), 0u);
    MSGQUEUEOPTIONS options = lock_queue_options(true);
    const HANDLE unnamed = CreateMsgQueue(nullptr, &options);
    EXPECT_EQ(RequestPowerNotifications(unnamed, POWER_NOTIFY_ALL), 0u);
    CloseMsgQueue(unnamed);
}

}  // namespace
