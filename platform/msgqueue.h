#pragma once
// Point-to-point message queues, shared by every process of the device and named per device.
// A queue lives while any handle on it is open. A write fails at once with
// ERROR_PIPE_NOT_CONNECTED while no reading handle is open; a write to a full queue waits up to
// its time-out and then fails with ERROR_TIMEOUT. Queue handles can be waited on
// (platform/kernel.h): a reading handle is signalled while a message can be read.
#include <string>

#include "platform/types.h"

struct MSGQUEUEOPTIONS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxMessages;  // 0: as many as the host allows
    DWORD cbMaxMessage;
    BOOL bReadAccess;
};

constexpr DWORD MSGQUEUE_NOPRECOMMIT = 0x00000001;
constexpr DWORD MSGQUEUE_ALLOW_BROKEN = 0x00000002;
// Message flag: an alert message, read before every ordinary one.
constexpr DWORD MSGQUEUE_MSGALERT = 0x00000001;

// name may be null for an unnamed queue (of this process only). The first opener's capacity and
// message size hold for the queue's life. Returns 0 on failure.
HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options);
// A write of more than cbMaxMessage bytes fails with ERROR_INSUFFICIENT_BUFFER.
BOOL WriteMsgQueue(HANDLE queue, LPVOID buffer, DWORD size, DWORD timeout_ms, DWORD flags);
// A message larger than size is dropped with ERROR_INSUFFICIENT_BUFFER. An empty queue waits up to
// timeout_ms (INFINITE: no limit) and then fails with ERROR_TIMEOUT.
BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD size, LPDWORD bytes_read, DWORD timeout_ms, DWORD* flags);
BOOL CloseMsgQueue(HANDLE queue);

struct MSGQUEUEINFO {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxMessages;
    DWORD cbMaxMessage;
    DWORD dwCurrentMessages;
    DWORD dwMaxQueueMessages;
    WORD wNumReaders;
    WORD wNumWriters;
};
BOOL GetMsgQueueInfo(HANDLE queue, MSGQUEUEINFO* info);

// The name a queue handle was opened with; empty for an unnamed queue or another handle.
std::u16string msgqueue_name(HANDLE queue);

// Removes every queue of the current device from the host (a throw-away device being deleted).
void msgqueue_remove_device_queues();
