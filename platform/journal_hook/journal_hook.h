#pragma once
// The journal-record hook of the system module "coredll.dll" in \Windows: a program loads the
// module by name and takes the three entry points by their names. While the hook is installed the
// hook procedure receives every stylus event of the display on a thread of the hooking process:
// button 1 pressed and released, and moves while it is held. x and y are screen coordinates in
// the low and high 16 bits of paramL; time is the display's time stamp in milliseconds.
#include "platform/types.h"

using HHOOK = std::uint32_t;
using HOOKPROC = LRESULT (*)(int code, WPARAM wparam, LPARAM lparam);

constexpr int WH_JOURNALRECORD = 0;
constexpr int HC_ACTION = 0;

// The event record handed to the hook procedure (lparam points to it).
struct EVENTMSG {
    UINT message;
    UINT paramL;
    UINT paramH;
    DWORD time;
    HWND hwnd;
};

// The module and its entry points, as a program looks them up.
constexpr const char16_t* JOURNAL_HOOK_MODULE = u"coredll.dll";
constexpr const char16_t* JOURNAL_HOOK_SET = u"QASetWindowsJournalHook";
constexpr const char16_t* JOURNAL_HOOK_UNHOOK = u"QAUnhookWindowsJournalHook";
constexpr const char16_t* JOURNAL_HOOK_CALL_NEXT = u"CallNextHookEx";

// Installs the hook; the events are written into record before each call. 0 when there is no
// display, the display cannot record, or a hook is installed already.
using QASetWindowsJournalHookProc = HHOOK (*)(int id, HOOKPROC procedure, EVENTMSG* record);
// Ends the hook; its thread has stopped calling the procedure when this returns.
using QAUnhookWindowsJournalHookProc = BOOL (*)(int id);
// The next hook in the chain; there is none after the journal hook, so this answers 0.
using CallNextHookExProc = LRESULT (*)(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);
