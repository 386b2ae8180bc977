#pragma once
// What the recording stand-in of the hook module keeps of each call of its next-hook entry.
#include "platform/journal_hook/journal_hook.h"

struct FakeHookCall {
    HHOOK hook;
    int code;
    WPARAM wparam;
    LPARAM lparam;
    EVENTMSG event;  // the record lparam pointed to at the call, when it pointed to one
};

constexpr HHOOK FAKE_HOOK = 7;
constexpr LRESULT FAKE_NEXT_RESULT = 0x5A5A;

using FakeHookCallsProc = const FakeHookCall* (*)(int* count);
using FakeHookUnhooksProc = int (*)();
