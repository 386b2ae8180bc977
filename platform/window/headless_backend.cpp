// The back-end without a display: windows are shown nowhere and no other process's window is
// reachable, so that everything runs inside the process (unit tests, tools).
#include "platform/window/backend.h"

namespace wm {

namespace {

// Holds no data and answers each call at once with a constant, so nothing here can block or depend
// on the order of calls.
class HeadlessBackend final : public Backend {
public:
    bool on_display() const override { return false; }

    HWND create_window(const Window&, const std::u16string&, const Window*, HWND) override { return 0; }
    void destroy_window(const Window&) override {}
    void set_title(const Window&) override {}
    void set_style(const Window&) override {}
    void show(const Window&, bool) override {}
    void move(const Window&) override {}
    void raise_and_focus(const Window&) override {}
    void iconify(const Window&) override {}
    // Reports success although nothing is grabbed, so GXOpenInput also succeeds without a display;
    // false would make it return 0.
    bool grab_keyboard(HWND) override { return true; }
    void ungrab_keyboard() override {}

    std::vector<HWND> top_level_windows() override { return {}; }
    bool foreign_exists(HWND) override { return false; }
    bool foreign_class(HWND, std::u16string&) override { return false; }
    bool foreign_title(HWND, std::u16string&) override { return false; }
    HWND foreign_owner(HWND) override { return 0; }
    bool foreign_visible(HWND) override { return false; }
    DWORD foreign_style(HWND) override { return 0; }
    DWORD foreign_thread_process(HWND, DWORD* pid) override {
        // The caller may pass null when it wants only the thread. Otherwise the process id is set
        // to 0, so that it is not left unset.
        if (pid)
            *pid = 0;
        return 0;
    }
    bool send_copydata(HWND, WPARAM, const COPYDATASTRUCT&, LRESULT& result, int) override {
        // The result is cleared even though nothing is delivered, which gives the caller a defined
        // value beside the false.
        result = 0;
        return false;
    }
    bool post_foreign(HWND, UINT, WPARAM, LPARAM) override { return false; }
    bool activate_foreign(HWND) override { return false; }
    HWND foreground_window() override { return 0; }
    bool announce_screen_change() override { return false; }

    // -1 is no valid descriptor, so there is nothing here to wait on.
    int event_fd() override { return -1; }
    void pump() override {}
    bool events_queued() override { return false; }
    void sync() override {}
};

}  // namespace

Backend& backend() {
    // The choice is made on the first call and holds for the life of the process; the language
    // runs this initializer once even when several threads arrive together. A null from
    // x11_backend() selects the headless one.
    static Backend* chosen = [] {
        Backend* x = x11_backend();
        return x ? x : static_cast<Backend*>(new HeadlessBackend);  // never destroyed, as the state
    }();
    return *chosen;
}

}  // namespace wm
