#pragma once
// What the X11 files of the window manager share about the connection. The display comes as
// an untyped pointer so that this header stays free of Xlib; each .cpp casts it back.
#include "platform/window/wm_state.h"

namespace wm::x11 {

void* display();
unsigned long root_window();
// An unmapped input-only window of this process: the return address of its IPC messages.
unsigned long ipc_window();
unsigned long atom(const char* name);
bool window_manager_running();

// X errors between trap_errors() and trapped_ok() are collected instead of ending the process;
// trapped_ok() answers whether none happened.
void trap_errors();
bool trapped_ok();
// trapped_ok() when the last request trapped had a reply: its error, and those of every request
// before it, came in ahead of that reply.
bool trapped_reply_ok();

// Whether events were read from the connection and wait to be pumped (connection locked).
bool events_queued();
// Wakes the threads waiting for messages when a round trip left events read but not pumped.
void wake_if_events_queued();

// Drops what presenting kept for a window (shared-memory image).
void forget_presented(HWND hwnd);

}  // namespace wm::x11
