// Decodes arbitrary messages of the lock queue, where any program of the device may write: the
// answer is the one-byte code itself, a code of the power broadcasts, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "wakeward/read_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader's buffer takes 536 bytes; the queue itself no more than 274.
    if (size > 536)
        return 0;
    const BYTE code = decode_lock_queue_message(data, static_cast<DWORD>(size));
    const bool expected = (size == 1 && code == data[0]) || code == 0 ||
                          (size >= 16 && (code == MESSAGE_RUNLOCK || code == MESSAGE_RUNLOCKUP));
    if (!expected)
        std::abort();
    return 0;
}
