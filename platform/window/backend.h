#pragma once
// Where the window manager's windows are shown and how it reaches other processes' windows:
// the X server, or nothing at all (headless: every window is this process's own and is shown
// nowhere). The manager calls the one back-end and never asks which one it is.
#include "platform/window/wm_state.h"

#include <string>
#include <vector>

namespace wm {

// How long a sender of WM_COPYDATA to another process waits at most for its answer.
constexpr int COPYDATA_TIMEOUT_MS = 5000;

class Backend {
public:
    virtual ~Backend() = default;

    // True when windows appear on a display (message boxes then wait for their user).
    virtual bool on_display() const = 0;

    // This process's windows. create_window answers the handle of the window the back-end made
    // for w (parent: the parent of a child, null for a top-level window), 0 when it made none;
    // the other calls leave a window alone that the back-end did not make (Window::native).
    virtual HWND create_window(const Window& w, const std::u16string& class_name, const Window* parent, HWND owner) = 0;
    virtual void destroy_window(const Window& w) = 0;
    virtual void set_title(const Window& w) = 0;
    virtual void set_style(const Window& w) = 0;
    // Maps or unmaps it as w.visible says.
    virtual void show(const Window& w, bool activate) = 0;
    // To w.rect.
    virtual void move(const Window& w) = 0;
    virtual void raise_and_focus(const Window& w) = 0;
    virtual void iconify(const Window& w) = 0;
    // Game input: the keyboard goes to the window alone (headless: nothing to take).
    virtual bool grab_keyboard(HWND hwnd) = 0;
    virtual void ungrab_keyboard() = 0;

    // Other processes' windows; headless there are none.
    // Top-level windows of every client, topmost first; the manager adds its own that are missing.
    virtual std::vector<HWND> top_level_windows() = 0;
    virtual bool foreign_exists(HWND hwnd) = 0;
    virtual bool foreign_class(HWND hwnd, std::u16string& name) = 0;
    virtual bool foreign_title(HWND hwnd, std::u16string& title) = 0;
    virtual HWND foreign_owner(HWND hwnd) = 0;
    virtual bool foreign_visible(HWND hwnd) = 0;
    virtual DWORD foreign_style(HWND hwnd) = 0;
    // Thread id (0 when unknown) and process id (0 when unknown).
    virtual DWORD foreign_thread_process(HWND hwnd, DWORD* pid) = 0;
    // WM_COPYDATA with a bounded wait: false when the window refused it, is gone or did not answer.
    virtual bool send_copydata(HWND hwnd, WPARAM wparam, const COPYDATASTRUCT& data, LRESULT& result,
                               int timeout_ms) = 0;
    virtual bool post_foreign(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) = 0;
    virtual bool activate_foreign(HWND hwnd) = 0;
    // The display's foreground window, whichever process owns it; 0 when none or headless.
    virtual HWND foreground_window() = 0;
    // Tells every process's windows that the device screen changed; false when the manager must
    // tell its own windows itself.
    virtual bool announce_screen_change() = 0;

    // Events: the descriptor to wait on beside the queues' wake-ups (-1: none), after sending
    // what is queued; pump turns every waiting event into messages of the windows' threads.
    // events_queued tells whether events were read already and so no longer show on the
    // descriptor: a wait must pump them first.
    virtual int event_fd() = 0;
    virtual void pump() = 0;
    virtual bool events_queued() = 0;
    // Makes a round trip, so that the server sends everything it holds for this process.
    virtual void sync() = 0;
};

// The X11 back-end when a display is reachable and the process does not run headless
// (ORVANE_HEADLESS=1), else the headless one; chosen on first use.
Backend& backend();

// The X11 back-end, or null when no display can be used.
Backend* x11_backend();

}  // namespace wm
