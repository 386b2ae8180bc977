#pragma once
// The host of the program's one visible window: window class, full-screen main window, soft-key
// menu bar, the 40 ms window timer, the full-screen display or the windowed back buffer, and
// the command lines handed over by later starts.
#include <deque>
#include <memory>
#include <string>

#include "framework/app/application_core.h"
#include "framework/skin/input_event.h"
#include "framework/skin/screen_params.h"
#include "platform/display_kit.h"
#include "platform/shell.h"
#include "platform/window.h"

class EditElement;

// Private message that delivers one handed-over command line.
constexpr UINT WM_HANDOVER_COMMAND_LINE = WM_USER + 34;
// Release point while the stylus is down and no release has been seen.
constexpr std::int32_t NO_RELEASE_POINT = -1000000;
// The window timer that drives the forms while there is no display.
constexpr UINT_PTR FRAME_TIMER_ID = 1;
constexpr UINT FRAME_TIMER_MS = 40;

// Seconds between two frame steps: the tick difference, taken as unsigned 32 bits, clamped to
// 0.001 .. 0.1.
double frame_seconds(DWORD now, DWORD last_tick);

class GameBase : public ApplicationCore {
public:
    explicit GameBase(const std::u16string& application_name);
    ~GameBase() override;

    static LRESULT static_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // Runs the message loop until WM_QUIT; returns at once without a main window.
    int run_loop();
    // One full-screen frame step.
    void frame();
    ScreenParams client_rect();
    void layout_window();
    void ResolutionChanged();

    // Display modes (called through the Application).
    void set_fullscreen(std::int32_t orientation);
    void set_windowed(bool with_menu_bar);
    void set_gx_input(bool on);
    void snapshot_screen();

    HWND main_window() const { return window; }
    Display* current_display() const { return display.get(); }
    bool is_windowed() const { return windowed; }
    bool has_menu_bar() const { return with_menu_bar; }
    bool takes_gx_input() const { return gx_input; }
    bool is_paused() const { return paused; }
    bool is_inactive() const { return inactive; }
    const DisplayParams& current_display_params() const { return display_params; }
    const ScreenParams& measured_screen() const { return screen; }
    void pause() { paused = true; }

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
    PointerEvent pointer_at(std::int32_t x, std::int32_t y, bool down, bool cancelled) const;

    MSG message{};
    HWND window = 0;
    HWND edit_window = 0;
    HWND sip_window = 0;
    HBRUSH edit_brush = 0;
    bool inactive = false;
    bool paused = false;
    std::int32_t last_up_x = 0;
    std::int32_t last_up_y = 0;
    EditElement* focused_edit = nullptr;
    DWORD sip_preference = 0;
    std::int32_t menu_bar_height = 0;
    SHMENUBARINFO menu_bar_info{};
    DWORD last_tick = 0;
    std::unique_ptr<Display> display;
    bool windowed = true;
    bool with_menu_bar = true;
    bool gx_input = true;
    DisplayParams display_params{0, 0, 0, SWAP_DISCARD};
    std::unique_ptr<Surface565> gdi_buffer;
    std::deque<std::u16string> pending_command_lines;
    ScreenParams screen{};
};
