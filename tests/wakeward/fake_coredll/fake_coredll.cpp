// The hook module's three entry points without a display: installing always succeeds, and every
// call of the next hook is written down for the test to read.
#include "tests/wakeward/fake_coredll/fake_coredll.h"

#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<FakeHookCall> g_calls;
int g_unhooks = 0;

}  // namespace

EXPORT HHOOK QASetWindowsJournalHook(int id, HOOKPROC procedure, EVENTMSG* record) {
    return id == WH_JOURNALRECORD && procedure && record ? FAKE_HOOK : 0;
}

EXPORT BOOL QAUnhookWindowsJournalHook(int) {
    ++g_unhooks;
    return TRUE;
}

EXPORT LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
    FakeHookCall call{hook, code, wparam, lparam, {}};
    if (lparam)
        call.event = *reinterpret_cast<const EVENTMSG*>(lparam);
    g_calls.push_back(call);
    return FAKE_NEXT_RESULT;
}

EXPORT const FakeHookCall* fake_hook_calls(int* count) {
    *count = static_cast<int>(g_calls.size());
    return g_calls.data();
}

EXPORT int fake_hook_unhooks() { return g_unhooks; }
