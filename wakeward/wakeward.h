#pragma once
// Wakeward, the shell's background companion: it reads the lock message queue together with the
// power manager's broadcasts, keeps the lock state as the shell reports it, and starts the shell
// or hands it a command word when the phone goes to sleep, wakes up or sees a gesture.
//
// Command line "kill": the running Wakeward ends. Any other: the first start becomes the
// background program; a later one hands MESSAGE_RUN to it and ends.
#include "platform/types.h"

// Held by the Wakeward that reads the lock queue, for as long as its reading end is open.
constexpr const char16_t* WAKEWARD_INSTANCE_MUTEX = u"Orvane/Wakeward";

int WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPWSTR command_line, int show);
