/*
 * Sends one-byte codes through WriteQueue and reads them from the other end of the same named
 * message queue. A write depends on the reader: with none it fails at once, and with a full queue
 * it gives up after about a second. So each test that expects delivery creates its reader before
 * it writes. One test sends from a separate program, and the last one fixes the code numbers and
 * queue options that both ends share.
 */
#include "foundation/message_queue.h"

#include <initializer_list>

#include "foundation/locks.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "tests/foundation/child_process.h"
#include "tests/foundation/device_fixture.h"

namespace {

class MessageQueueTest : public DeviceTest {
protected:
    // The log text after the byte-order mark, as narrow text.
    std::string log_text() const {
        const std::u16string wide = host_utf16(log_name());
        // Copies unit by unit, which keeps the text intact only as long as the log holds plain
        // ASCII.
        return std::string(wide.begin(), wide.end());
    }
};

// Reads one message a code, in order, each exactly the one byte of its code.
void expect_codes(HANDLE reader, std::initializer_list<BYTE> codes) {
    for (BYTE code : codes) {
        // As large as cbMaxMessage in the queue options, so a message of any permitted size fits
        // and a wrong size is reported by the check below.
        BYTE buffer[274] = {};
        DWORD size = 0;
        DWORD flags = 0;
        // Waits up to a second for each message; a missing one ends the helper at this code.
        ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof buffer, &size, 1000, &flags));
        EXPECT_EQ(size, 1u);
        EXPECT_EQ(buffer[0], code);
    }
}

TEST_F(MessageQueueTest, WithoutReaderTheWriteFailsAtOnce) {
    // The log must be on before the queue is created, since its begin and end lines are part of
    // what is checked.
    ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 1));
    WriteQueue queue(LOCK_QUEUE_NAME);
    ASSERT_TRUE(queue.create());
    const DWORD start = tick_count();
    EXPECT_FALSE(queue.write_message(MESSAGE_RUNLOCKDONE));
    // The difference is unsigned, so it stays right even if the tick count wraps between the two
    // readings.
    EXPECT_LT(tick_count() - start, 900u);  // well short of the 1000 ms a wait would take
    EXPECT_EQ(log_text(),
              "create write_queue begin\ncreate write_queue end true\n"
              "write_message begin 16\nwrite_message end false WriteMsgQueue\n");
}

TEST_F(MessageQueueTest, ReaderGetsExactlyTheOneByteCode) {
    // True asks for the reading end of the queue.
    MSGQUEUEOPTIONS options = lock_queue_options(true);
    const HANDLE reader = CreateMsgQueue(LOCK_QUEUE_NAME, &options);
    ASSERT_NE(reader, 0u);
    const std::initializer_list<BYTE> codes = {MESSAGE_RUNLOCKDONE, MESSAGE_RUNLOCKEXIT, MESSAGE_TOUCHCLOSE};
    for (BYTE code : codes) {
        // Each code gets its own queue object, destroyed before anything is read, so messages must
        // outlive their writer and keep their order.
        WriteQueue queue(LOCK_QUEUE_NAME);
        ASSERT_TRUE(queue.create());
        EXPECT_TRUE(queue.write_message(code));
    }
    expect_codes(reader, codes);
    CloseMsgQueue(reader);
}

TEST_F(MessageQueueTest, FullQueueTimesOutAfterASecond) {
    MSGQUEUEOPTIONS options = lock_queue_options(true);
    const HANDLE reader = CreateMsgQueue(LOCK_QUEUE_NAME, &options);
    ASSERT_NE(reader, 0u);
    WriteQueue queue(LOCK_QUEUE_NAME);
    ASSERT_TRUE(queue.create());
    // Ten messages reach dwMaxMessages and nobody reads them, so the eleventh has to wait for
    // room.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(queue.write_message(MESSAGE_RUN));
    const DWORD start = tick_count();
    EXPECT_FALSE(queue.write_message(MESSAGE_RUN));
    // 900 instead of 1000 leaves room for imprecise timing.
    EXPECT_GE(tick_count() - start, 900u);
    CloseMsgQueue(reader);
}

TEST_F(MessageQueueTest, AnotherProgramsCodeReachesTheReader) {
    // The sender's exit code tells whether the write succeeded. This first 17 must not turn up
    // later: a kept copy would make the second message read below 17 instead of 20.
    EXPECT_EQ(run_child(device_.root(), "Sender.exe", u"send 17"), 1);  // no reader yet
    MSGQUEUEOPTIONS options = lock_queue_options(true);
    const HANDLE reader = CreateMsgQueue(LOCK_QUEUE_NAME, &options);
    ASSERT_NE(reader, 0u);
    EXPECT_EQ(run_child(device_.root(), "Sender.exe", u"send 17"), 0);
    EXPECT_EQ(run_child(device_.root(), "Sender.exe", u"send 20"), 0);
    expect_codes(reader, {MESSAGE_RUNLOCKEXIT, MESSAGE_TOUCHCLOSE});
    CloseMsgQueue(reader);
}

TEST(MessageCodes, ValuesAndOptions) {
    // The codes travel between programs as plain numbers, so changing one would break a partner
    // built with the old value.
    EXPECT_EQ(MESSAGE_EXIT, 13);
    EXPECT_EQ(MESSAGE_RUN, 14);
    EXPECT_EQ(MESSAGE_RUNLOCK, 15);
    EXPECT_EQ(MESSAGE_RUNLOCKDONE, 16);
    EXPECT_EQ(MESSAGE_RUNLOCKEXIT, 17);
    EXPECT_EQ(MESSAGE_RUNTOUCH, 18);
    EXPECT_EQ(MESSAGE_RUNLOCKUP, 19);
    EXPECT_EQ(MESSAGE_TOUCHCLOSE, 20);
    const MSGQUEUEOPTIONS options = lock_queue_options(false);
    // Five fields of four bytes each.
    EXPECT_EQ(options.dwSize, 20u);
    EXPECT_EQ(options.dwFlags, 0u);
    EXPECT_EQ(options.dwMaxMessages, 10u);
    EXPECT_EQ(options.cbMaxMessage, 274u);
    EXPECT_EQ(options.bReadAccess, FALSE);
    EXPECT_EQ(lock_queue_options(true).bReadAccess, TRUE);
}

}  // namespace
