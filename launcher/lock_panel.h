#pragma once
// The lock screen's link to the background program: every change of the lock state is written
// as one code into the lock message queue. The panel itself is part of the home form.
#include <cstdint>

// Opens the queue and writes the code; false, with nothing written, when the queue cannot be
// created. logged adds "queue write" before the write.
bool write_lock_code(std::uint8_t code, bool logged);
