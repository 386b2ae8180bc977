#pragma once
// Other processes' windows through the X server: what EnumWindows and the window queries see
// of them, WM_COPYDATA with an acknowledgement and a bounded wait, posted messages.
#include "platform/window/wm_state.h"

#include <string>
#include <vector>

namespace wm::x11 {

// Top-level windows of every client, topmost first.
std::vector<HWND> top_level_windows();

bool foreign_exists(HWND hwnd);
bool foreign_class(HWND hwnd, std::u16string& name);
bool foreign_title(HWND hwnd, std::u16string& title);
HWND foreign_owner(HWND hwnd);
bool foreign_visible(HWND hwnd);
DWORD foreign_style(HWND hwnd);
// Thread id (0 when unknown) and process id (0 when unknown).
DWORD foreign_thread_process(HWND hwnd, DWORD* pid);

// Sends WM_COPYDATA to a window of another process and waits for its answer. False when the
// window refused it, is gone or did not answer in time; result holds the procedure's answer.
// announced_bytes is the size told to the receiver (tests tell more than the payload holds).
bool send_copydata(HWND hwnd, WPARAM wparam, const COPYDATASTRUCT& data, LRESULT& result, DWORD announced_bytes,
                   int timeout_ms);
// Posts a message to another process's window: WM_CLOSE through the close protocol, application
// messages (WM_USER and above) as they are; other system messages are refused (they may carry
// pointers).
bool post_foreign(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Asks the window manager (or the server) to make the window the active one.
bool activate_foreign(HWND hwnd);
// The top-level window that the window manager calls active, else the one holding the input
// focus; 0 when none does.
HWND foreground_window();

// Called by the event pump with a ClientMessage; true when it was an IPC message.
bool handle_client_message(void* xclient_event);

}  // namespace wm::x11
