/*
 * Puts messages of chosen length and content into the lock queue and checks which code
 * PowerReadQueue::read_message returns and what it logs. Each message is read before the next is
 * written, so a result belongs to one message. The last test lets the power manager do the writing
 * instead, which shows that create registers the queue for broadcasts and that stop_notifications
 * ends this.
 */
#include "wakeward/read_queue.h"

#include <string>
#include <vector>

#include "foundation/little_endian.h"
#include "foundation/log.h"
#include "platform/power_manager.h"
#include "tests/wakeward/wakeward_fixture.h"

namespace {

// A power broadcast as the power manager lays it out: Message, Flags, Length, then the name.
std::vector<BYTE> broadcast(DWORD flags, const std::u16string& name) {
    // The vector starts out as zeros, so the name's terminator is in place without being written.
    std::vector<BYTE> bytes(POWER_BROADCAST_HEADER_BYTES + (name.size() + 1) * 2);
    write_le32(bytes.data(), PBT_TRANSITION);
    write_le32(bytes.data() + 4, flags);
    write_le32(bytes.data() + 8, static_cast<std::uint32_t>((name.size() + 1) * 2));
    for (std::size_t i = 0; i < name.size(); ++i)
        write_le16(bytes.data() + 12 + 2 * i, name[i]);
    return bytes;
}

// Round brackets give size copies of fill; braces would make a list of the two values.
std::vector<BYTE> bytes_of(std::size_t size, BYTE fill) { return std::vector<BYTE>(size, fill); }

// Flags at their place in a message just long enough to be a broadcast.
std::vector<BYTE> bare_flags(DWORD flags) {
    // The Message field stays 0, so the case built on this shows that the flags decide without
    // PBT_TRANSITION.
    std::vector<BYTE> bytes(16, 0);
    write_le32(bytes.data() + 4, flags);
    return bytes;
}

struct Case {
    const char* what;
    std::vector<BYTE> message;
    int code;
    const char* log;
};

using ReadMessage = LoggedDeviceTest;

TEST_F(ReadMessage, TurnsEachQueueContentIntoItsCode) {
    // The length decides first. A single byte is returned as it is, even 200; the messages of 2
    // and 15 bytes give 0; from 16 bytes on the flags at offset 4 count, with suspend ahead of
    // unattended. The fifteen bytes of 0x20 hold a suspend bit at that offset, so only their
    // length keeps them from giving MESSAGE_RUNLOCKUP.
    const std::vector<Case> cases = {
        {"a one-byte code", {MESSAGE_RUNLOCKDONE}, MESSAGE_RUNLOCKDONE, ""},
        {"a one-byte value outside the codes", {200}, 200, ""},
        {"two bytes", bytes_of(2, MESSAGE_RUN), 0, ""},
        {"fifteen bytes with the suspend bit where flags would be", bytes_of(15, 0x20), 0, ""},
        {"sixteen bytes with suspend", bare_flags(POWER_STATE_SUSPEND), MESSAGE_RUNLOCKUP,
         "read_message POWER_STATE_SUSPEND\n"},
        {"suspend", broadcast(POWER_STATE_SUSPEND, u"suspended"), MESSAGE_RUNLOCKUP,
         "read_message POWER_STATE_SUSPEND\n"},
        {"unattended", broadcast(POWER_STATE_UNATTENDED, u"unattended"), MESSAGE_RUNLOCK,
         "read_message MESSAGE_RUNLOCK\n"},
        {"both: suspend wins", broadcast(POWER_STATE_SUSPEND | POWER_STATE_UNATTENDED, u"x"), MESSAGE_RUNLOCKUP,
         "read_message POWER_STATE_SUSPEND\n"},
        {"neither", broadcast(POWER_STATE_ON, u"on"), 0, ""},
        {"the largest message the queue takes", bytes_of(LOCK_QUEUE_MAX_MESSAGE_BYTES, 0), 0, ""},
    };
    PowerReadQueue queue(LOCK_QUEUE_NAME);
    ASSERT_TRUE(queue.create());
    // False asks for the writing end; the fixture's reader passes true.
    MSGQUEUEOPTIONS options = lock_queue_options(false);
    const HANDLE writer = CreateMsgQueue(LOCK_QUEUE_NAME, &options);
    ASSERT_NE(writer, 0u);
    for (const Case& c : cases) {
        // A copy, because WriteMsgQueue takes a pointer to changeable bytes and the cases are
        // const.
        std::vector<BYTE> message = c.message;
        ASSERT_TRUE(WriteMsgQueue(writer, message.data(), static_cast<DWORD>(message.size()), 0, 0)) << c.what;
        const std::size_t logged = log_text().size();
        EXPECT_EQ(queue.read_message(), c.code) << c.what;
        // Compares all the added text, so an empty log in a case means that nothing may be logged.
        EXPECT_EQ(log_text().substr(logged), c.log) << c.what;
    }
    CloseMsgQueue(writer);
}

TEST_F(ReadMessage, AnEmptyQueueTimesOutWithNothing) {
    PowerReadQueue queue(LOCK_QUEUE_NAME);
    ASSERT_TRUE(queue.create());
    // The same 0 as for a message without meaning, so a caller cannot tell the two apart.
    EXPECT_EQ(queue.read_message(), 0);
}

TEST_F(ReadMessage, CreateLogsAndRegistersForBroadcasts) {
    PowerReadQueue queue(LOCK_QUEUE_NAME);
    ASSERT_TRUE(queue.create());
    EXPECT_EQ(log_text(), "create read_queue begin\ncreate read_queue end true\n");
    ASSERT_TRUE(power_off());
    EXPECT_EQ(queue.read_message(), MESSAGE_RUNLOCKUP);
    queue.stop_notifications();
    ASSERT_TRUE(power_off());
    EXPECT_EQ(queue.read_message(), 0) << "no broadcast after the notifications stopped";
}

}  // namespace
