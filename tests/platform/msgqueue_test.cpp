/*
 * Exercises named and unnamed message queues through their handles, both inside one process and
 * between processes. A test sets up a TempDevice first and then opens its ends of the queue, since
 * a queue name counts only within the device. Messages go in through a writing handle and come out
 * of a reading one, with results checked through return values and GetLastError. Tests with a
 * child process install it first, then use its exit code or a file on the device to learn what
 * happened there.
 */
#include "platform/msgqueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/device.h"
#include "platform/kernel.h"
#include "tests/platform/child_process.h"
#include "tests/support/temp_device.h"

namespace {

// The child command lines below spell this name out again, so a change here has to be made there
// too.
constexpr const char16_t* LOCK_QUEUE = u"Orvane/Brisavel";

// A handle either reads or writes, chosen by the last option. The limits of 10 messages and 274
// bytes are counted on below: ten writes fill the queue, and 275 bytes are one too many.
HANDLE open_queue(bool read, const char16_t* name = LOCK_QUEUE) {
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), 0, 10, 274, read ? TRUE : FALSE};
    return CreateMsgQueue(name, &options);
}

BOOL write_byte(HANDLE queue, BYTE code, DWORD timeout_ms) { return WriteMsgQueue(queue, &code, 1, timeout_ms, 0); }

TEST(MessageQueue, WriteWithoutAReaderFailsAtOnce) {
    TempDevice device;
    const HANDLE writer = open_queue(false);
    ASSERT_NE(writer, 0u);
    // The later subtraction is unsigned, so the elapsed time comes out right even if the tick
    // counter wraps in between.
    const DWORD start = GetTickCount();
    EXPECT_FALSE(write_byte(writer, 14, 1000));
    EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
    EXPECT_LT(GetTickCount() - start, 900u);  // well short of the 1000 ms a wait would take
    // The writer handle that just failed is used again: it needs no reopening once a reader
    // exists.
    const HANDLE reader = open_queue(true);
    EXPECT_TRUE(write_byte(writer, 14, 1000));
    CloseMsgQueue(reader);
    EXPECT_FALSE(write_byte(writer, 14, 1000));  // the reader has gone again
    EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
    CloseMsgQueue(writer);
}

TEST(MessageQueue, FullQueueTimesOutAndMessagesKeepTheirOrder) {
    TempDevice device;
    const HANDLE reader = open_queue(true);
    const HANDLE writer = open_queue(false);
    // The queue has to hold exactly its limit of ten before the next step, so a failed write ends
    // the test here.
    for (BYTE code = 1; code <= 10; ++code)
        ASSERT_TRUE(write_byte(writer, code, 1000)) << int(code);
    const DWORD start = GetTickCount();
    EXPECT_FALSE(write_byte(writer, 11, 300));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // The write asked for 300 ms; the lower bound of 250 leaves room for a coarse tick counter.
    EXPECT_GE(GetTickCount() - start, 250u);
    for (BYTE code = 1; code <= 10; ++code) {
        BYTE buffer[274];
        DWORD got = 0;
        // Starts at a value the call should not leave, so the zero checked below must have been
        // written by ReadMsgQueue.
        DWORD flags = 7;
        ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof buffer, &got, 0, &flags));
        EXPECT_EQ(got, 1u);
        EXPECT_EQ(buffer[0], code);
        EXPECT_EQ(flags, 0u);
    }
    BYTE buffer[274];
    DWORD got = 0;
    DWORD flags = 0;
    // Ten reads have emptied the queue. Code 11 must not turn up late, because its write had timed
    // out.
    EXPECT_FALSE(ReadMsgQueue(reader, buffer, sizeof buffer, &got, 50, &flags));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    CloseMsgQueue(writer);
    CloseMsgQueue(reader);
}

TEST(MessageQueue, SizesAccessAndAlerts) {
    TempDevice device;
    const HANDLE reader = open_queue(true);
    const HANDLE writer = open_queue(false);
    BYTE big[300] = {};
    // One byte over the limit of 274. The queue is still empty, so the refusal can only come from
    // the size.
    EXPECT_FALSE(WriteMsgQueue(writer, big, 275, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // This message stays queued on purpose: the read into the 16-byte buffer further down runs
    // into it.
    EXPECT_TRUE(WriteMsgQueue(writer, big, 274, 0, 0));
    EXPECT_FALSE(WriteMsgQueue(reader, big, 1, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    DWORD got = 0;
    DWORD flags = 0;
    EXPECT_FALSE(ReadMsgQueue(writer, big, sizeof big, &got, 0, &flags));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    BYTE small[16];
    EXPECT_FALSE(ReadMsgQueue(reader, small, sizeof small, &got, 0, &flags));  // dropped: too long
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    BYTE plain = 1;
    BYTE alert = 2;
    // The plain byte goes in first, yet the read below returns the alert, so an alert overtakes
    // what is already waiting.
    WriteMsgQueue(writer, &plain, 1, 0, 0);
    WriteMsgQueue(writer, &alert, 1, 0, MSGQUEUE_MSGALERT);
    ASSERT_TRUE(ReadMsgQueue(reader, small, sizeof small, &got, 0, &flags));
    EXPECT_EQ(small[0], 2);
    EXPECT_EQ(flags, MSGQUEUE_MSGALERT);
    MSGQUEUEINFO info{};
    info.dwSize = sizeof info;
    ASSERT_TRUE(GetMsgQueueInfo(reader, &info));
    EXPECT_EQ(info.dwMaxMessages, 10u);
    EXPECT_EQ(info.cbMaxMessage, 274u);
    // Three messages were accepted: the 274-byte one was dropped, the alert was read, and the
    // plain byte is left.
    EXPECT_EQ(info.dwCurrentMessages, 1u);
    // A message size of zero is refused, as are missing options; both give a zero handle.
    MSGQUEUEOPTIONS bad{sizeof(MSGQUEUEOPTIONS), 0, 10, 0, TRUE};
    EXPECT_EQ(CreateMsgQueue(LOCK_QUEUE, &bad), 0u);
    EXPECT_EQ(CreateMsgQueue(LOCK_QUEUE, nullptr), 0u);
    CloseMsgQueue(writer);
    CloseMsgQueue(reader);
}

TEST(MessageQueue, TwoDevicesNeverShareAQueue) {
    TempDevice first;
    const HANDLE reader = open_queue(true);
    {
        TempDevice second;
        const HANDLE writer = open_queue(false);
        // The name is the same, but the only reader belongs to the first device, so this writer
        // counts as having none.
        EXPECT_FALSE(write_byte(writer, 14, 0));
        EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
        CloseMsgQueue(writer);
    }
    // With the second device gone, the same call reaches the first device's queue again, where the
    // reader is still open.
    const HANDLE writer = open_queue(false);
    EXPECT_TRUE(write_byte(writer, 14, 0));
    CloseMsgQueue(writer);
    CloseMsgQueue(reader);
}

TEST(MessageQueue, ReaderInAnotherProcessGetsTheByte) {
    TempDevice device;
    install_child(device);
    const HANDLE child = start_child("queue-read Orvane/Brisavel 20000");
    // A write without a reader fails at once whatever its timeout, so nothing may be written
    // before this file shows that the child is reading.
    ASSERT_TRUE(wait_for_file(device, u"\\Temp\\reading"));
    const HANDLE writer = open_queue(false);
    EXPECT_TRUE(write_byte(writer, 16, 1000));
    // The exit code is final only after the process has ended, so the wait comes first. The child
    // hands the byte back as that code.
    EXPECT_EQ(WaitForSingleObject(child, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(child, &code);
    EXPECT_EQ(code, 16u);
    CloseHandle(child);
    EXPECT_FALSE(write_byte(writer, 16, 1000));  // the reader has ended
    CloseMsgQueue(writer);
    // The rule also holds for a writer in another process: the child exits with 1 and leaves the
    // error number as decimal text.
    EXPECT_EQ(run_child("queue-write Orvane/Brisavel 14"), 1);
    EXPECT_EQ(device.read_file(u"\\Temp\\error.txt"), std::to_string(ERROR_PIPE_NOT_CONNECTED));
}

// A reader that is killed leaves no codes behind: the next reader starts with an empty queue,
// whether a writer kept the queue open meanwhile or its last handle died with the reader.
TEST(MessageQueue, KilledReaderLeavesNothingForTheNext) {
    TempDevice device;
    install_child(device);
    // Both passes use the same device and name, so each must close every handle before the next
    // one begins.
    for (const bool writer_stays : {true, false}) {
        SCOPED_TRACE(writer_stays ? "a writer stays" : "no handle stays");
        // The file from the first pass would end the next wait at once, and the writes could then
        // come before the new child reads.
        std::filesystem::remove(device.root() + "/Temp/reading");
        const HANDLE child = start_child("queue-hold Orvane/Brisavel 20000");
        ASSERT_TRUE(wait_for_file(device, u"\\Temp\\reading"));
        HANDLE writer = open_queue(false);
        for (BYTE code = 1; code <= 3; ++code)
            ASSERT_TRUE(write_byte(writer, code, 1000));
        if (!writer_stays)
            CloseMsgQueue(writer);
        ASSERT_TRUE(TerminateProcess(child, 9));
        // TerminateProcess only starts the ending. The reader must not be opened until the child,
        // and its handle on the queue, are gone.
        ASSERT_EQ(WaitForSingleObject(child, 20000), WAIT_OBJECT_0);
        CloseHandle(child);
        // The queue begins anew with the next opener's sizes once no handle of it is left.
        MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), 0, 4, 16, TRUE};
        const HANDLE reader = CreateMsgQueue(LOCK_QUEUE, &options);
        ASSERT_NE(reader, 0u);
        MSGQUEUEINFO info{};
        info.dwSize = sizeof info;
        ASSERT_TRUE(GetMsgQueueInfo(reader, &info));
        EXPECT_EQ(info.dwCurrentMessages, 0u);
        // A writer that stays keeps the old queue alive with its limit of 274, and the 16 asked
        // for is ignored. Without it the queue is new and takes the 16.
        EXPECT_EQ(info.cbMaxMessage, writer_stays ? 274u : 16u);
        BYTE buffer[274];
        DWORD got = 0;
        DWORD flags = 0;
        EXPECT_FALSE(ReadMsgQueue(reader, buffer, sizeof buffer, &got, 0, &flags));
        EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
        // The earlier handle was closed before the kill in this case. One byte fits the reader's
        // smaller queue as well.
        if (!writer_stays)
            writer = open_queue(false);
        ASSERT_TRUE(write_byte(writer, 7, 1000));  // the queue goes on working
        ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof buffer, &got, 1000, &flags));
        EXPECT_EQ(buffer[0], 7);
        CloseMsgQueue(writer);
        CloseMsgQueue(reader);
    }
}

// A reader that closes and a new one that opens while a writer stays: the new one starts empty too.
TEST(MessageQueue, NewReaderStartsEmptyAfterTheLastReaderClosed) {
    TempDevice device;
    const HANDLE writer = open_queue(false);
    HANDLE reader = open_queue(true);
    ASSERT_TRUE(write_byte(writer, 1, 0));
    const HANDLE second = open_queue(true);  // another reader is alive: the code stays
    // One reader is still open at this point, so the queue never runs out of readers and code 1
    // survives.
    CloseMsgQueue(reader);
    BYTE buffer[274];
    DWORD got = 0;
    DWORD flags = 0;
    ASSERT_TRUE(ReadMsgQueue(second, buffer, sizeof buffer, &got, 0, &flags));
    EXPECT_EQ(buffer[0], 1);
    ASSERT_TRUE(write_byte(writer, 2, 0));
    // Now the last reader goes while code 2 is unread. The writer keeps the queue itself alive,
    // but the code must not reach the next reader.
    CloseMsgQueue(second);
    reader = open_queue(true);
    EXPECT_FALSE(ReadMsgQueue(reader, buffer, sizeof buffer, &got, 0, &flags));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    CloseMsgQueue(reader);
    CloseMsgQueue(writer);
}

// The background program's loop: one wait over its queue and the process it started.
TEST(MessageQueue, WaitsTogetherWithAProcess) {
    TempDevice device;
    install_child(device);
    const HANDLE reader = open_queue(true);
    const HANDLE process = start_child("sleep 300");
    // The order matters: a wait for either handle reports the lowest signalled index, so a waiting
    // message comes before the end of the process.
    const HANDLE handles[] = {reader, process};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(run_child("queue-write Orvane/Brisavel 18"), 0);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 20000), WAIT_OBJECT_0);
    BYTE buffer[274];
    DWORD got = 0;
    DWORD flags = 0;
    // Taking the only message makes the queue handle unsignalled again, so the next wait can
    // return only for the process, at index 1.
    ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof buffer, &got, 0, &flags));
    EXPECT_EQ(buffer[0], 18);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 20000), WAIT_OBJECT_0 + 1);
    // Waiting for all needs both at once: the ended process stays signalled, but the queue does
    // not.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_TIMEOUT);  // the queue is empty
    CloseHandle(process);
    CloseMsgQueue(reader);
}

TEST(MessageQueue, UnnamedQueueStaysInTheProcess) {
    TempDevice device;
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), 0, 2, 8, FALSE};
    const HANDLE writer = CreateMsgQueue(nullptr, &options);
    ASSERT_NE(writer, 0u);
    EXPECT_TRUE(WriteMsgQueue(writer, const_cast<char*>("ab"), 2, 0, 0));
    EXPECT_TRUE(WriteMsgQueue(writer, const_cast<char*>("cd"), 2, 0, 0));
    // No reader was ever opened, yet two messages were accepted, unlike with a named queue. The
    // third exceeds the limit of 2 and gets a timeout, not a missing connection.
    EXPECT_FALSE(WriteMsgQueue(writer, const_cast<char*>("ef"), 2, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    CloseMsgQueue(writer);
}

}  // namespace
