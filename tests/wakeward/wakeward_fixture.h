#pragma once
// A throw-away device with the log on and the lock queue's reading end open, as Wakeward holds
// it, so that what the code under test writes into the queue can be read back.
#include <string>
#include <vector>

#include "foundation/message_queue.h"
#include "foundation/registry.h"
#include "tests/foundation/device_fixture.h"

// A device with the log on.
class LoggedDeviceTest : public DeviceTest {
protected:
    void SetUp() override { ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 1)); }

    // The log text after the byte-order mark, as narrow text.
    std::string log_text() const {
        const std::u16string wide = host_utf16(log_name());
        return std::string(wide.begin(), wide.end());
    }
};

class LockQueueTest : public LoggedDeviceTest {
protected:
    void SetUp() override {
        LoggedDeviceTest::SetUp();
        MSGQUEUEOPTIONS options = lock_queue_options(true);
        reader_ = CreateMsgQueue(LOCK_QUEUE_NAME, &options);
        ASSERT_NE(reader_, 0u);
    }
    void TearDown() override {
        if (reader_)
            CloseMsgQueue(reader_);
    }

    // Every message waiting in the queue, without waiting for more.
    std::vector<std::vector<BYTE>> messages() const {
        std::vector<std::vector<BYTE>> found;
        BYTE buffer[LOCK_QUEUE_MAX_MESSAGE_BYTES];
        DWORD size = 0;
        DWORD flags = 0;
        while (ReadMsgQueue(reader_, buffer, sizeof buffer, &size, 0, &flags))
            found.emplace_back(buffer, buffer + size);
        return found;
    }

    // The one-byte codes waiting in the queue.
    std::vector<int> codes() const {
        std::vector<int> found;
        for (const std::vector<BYTE>& message : messages())
            found.push_back(message.size() == 1 ? message[0] : -1);
        return found;
    }

    HANDLE reader_ = 0;
};
