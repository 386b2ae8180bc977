#pragma once
// The host of the program's one visible window: window class, full-screen main window, soft-key
// menu bar, the 40 ms window timer, the full-screen display or the windowed back buffer, and
// the command lines handed over by later starts.
#include <deque>
#include <memory>
#include <string>

#include "framework/app/application_core.h"
#include "framework/app/edit_focus.h"
#include "framework/app/window_owner.h"
#include "framework/skin/input_event.h"
#include "framework/skin/screen_params.h"
#include "platform/gdi/display_kit.h"
#include "platform/window/shell.h"
#include "platform/window/window.h"

// Private message that delivers one handed-over command line.
constexpr UINT WM_HANDOVER_COMMAND_LINE = WM_USER + 34;
// Release point while the stylus is down and no release has been seen.
constexpr std::int32_t NO_RELEASE_POINT = -1000000;
// The window timer that drives the forms while there is no display.
constexpr UINT_PTR FRAME_TIMER_ID = 1;
constexpr UINT FRAME_TIMER_MS = 40;

// Seconds between two frame steps: the tick difference, taken as unsigned 32 bits, clamped to
// 0.001 .. 0.1.
double frame_seconds(DWORD now, DWORD previous);

class GameBase : public ApplicationCore {
public:
    // The owner outlives the host; it gets the frames, the input and the window's events.
    GameBase(WindowOwner& window_owner, const std::u16string& application_name);
    ~GameBase() override;

    static LRESULT static_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    LRESULT window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

    // Runs the message loop until WM_QUIT; returns at once without a main window.
    int run_loop();
    // One full-screen frame step.
    void frame();
    ScreenParams client_rect();
    void layout_window();
    void ResolutionChanged();

    // Display modes (called through the Application).
    void set_fullscreen(std::int32_t orientation);
    void set_windowed(bool menu_bar);
    void set_gx_input(bool on);
    void snapshot_screen();

    HWND main_window() const { return window_; }
    Display* current_display() const { return display_.get(); }
    bool is_windowed() const { return windowed_; }
    bool has_menu_bar() const { return with_menu_bar_; }
    bool takes_gx_input() const { return gx_input_; }
    bool is_paused() const { return paused_; }
    bool is_inactive() const { return inactive_; }
    const DisplayParams& current_display_params() const { return display_params_; }
    const ScreenParams& measured_screen() const { return screen_; }
    void pause() { paused_ = true; }

    // The element that owns the native edit box, or null; not owned.
    EditFocus* focused_edit() const { return focused_edit_; }
    void set_focused_edit(EditFocus* element) { focused_edit_ = element; }
    // Gives the native edit box to the element, or takes it away (null). create asks for the
    // native windows when none exist yet.
    void set_edit_focus(EditFocus* element, bool create);
    // The box's text without carriage returns; empty without a box.
    std::u16string edit_text() const;
    HWND edit_window() const { return edit_window_; }
    DWORD sip_preference() const { return sip_preference_; }

private:
    void advance_frame_time_and_tick();
    void timer_step();
    void paint();
    void destroy_display();
    void on_create();
    void on_copy_data(const COPYDATASTRUCT* data);
    void deliver_command_line();
    void on_key_message(const char* name, WPARAM wparam, LPARAM lparam, bool down);
    void on_hot_key(WPARAM wparam, LPARAM lparam);
    void on_char(WPARAM wparam, LPARAM lparam);
    void open_edit_box(EditFocus& element, bool create);
    void close_edit_box();
    void destroy_edit_windows();
    void create_edit_window(EditFocus& element);
    void follow_edit_element(EditFocus& element, EditFocus* old);
    void put_edit_text(const EditFocus& element);
    LRESULT color_edit(HDC dc) const;
    PointerEvent pointer_at(std::int32_t x, std::int32_t y, bool down, bool cancelled) const;

    // The one host of the process, reached by the class's window procedure: set before the
    // class is registered (WM_CREATE arrives inside CreateWindowExW), cleared on destruction.
    static inline GameBase* window_proc_target_ = nullptr;

    WindowOwner& owner_;
    MSG message_{};
    HWND window_ = 0;
    HWND edit_window_ = 0;
    HWND sip_window_ = 0;
    HBRUSH edit_brush_ = 0;
    bool inactive_ = false;
    bool paused_ = false;
    std::int32_t last_up_x_ = 0;
    std::int32_t last_up_y_ = 0;
    EditFocus* focused_edit_ = nullptr;
    DWORD sip_preference_ = 0;
    std::int32_t menu_bar_height_ = 0;
    SHMENUBARINFO menu_bar_info_{};
    DWORD last_tick_ = 0;
    std::unique_ptr<Display> display_;
    bool windowed_ = true;
    bool with_menu_bar_ = true;
    bool gx_input_ = true;
    DisplayParams display_params_{0, 0, 0, SWAP_DISCARD};
    std::unique_ptr<Surface565> gdi_buffer_;
    std::deque<std::u16string> pending_command_lines_;
    ScreenParams screen_{};
};
