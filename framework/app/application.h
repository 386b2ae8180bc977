#pragma once
// The user-interface application: the form stack, the per-frame step and rendering, input
// forwarding to the top form, and the one listener told about the window's events. It owns the
// window host and registers the standard element types.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "framework/app/frame_meter.h"
#include "framework/app/window_owner.h"
#include "framework/graphics/color.h"
#include "framework/graphics/font.h"
#include "framework/graphics/render_surface.h"
#include "framework/skin/input_event.h"
#include "framework/skin/screen_params.h"
#include "platform/types.h"

class ApplicationListener;
class EditFocus;
class FormElement;
class GameBase;
class Surface565;
class Transition;

struct FormEntry {
    FormElement* form;  // not owned
    bool overlay;
};

// Dimming of the picture beneath an overlay: 256 full brightness, 128 half, 16 a painted frame.
constexpr std::int32_t FADE_FULL = 256;
constexpr std::int32_t FADE_OVERLAY = 128;
constexpr std::int32_t FADE_STEP = 16;

class Application : public Singleton<Application>, public WindowOwner {
public:
    explicit Application(const std::u16string& name);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running-instance hand-over; they need no object. True from the open bracket when a
    // running instance took the command line (or its message box came to the front).
    static bool show_running_instance_open_bracket(const std::u16string& command_line,
                                                   const std::u16string& application_name);
    static BOOL EnumProc(HWND window, LPARAM user);
    static void show_running_instance_close_bracket();

    // The form stack.
    void show_form(FormElement* form, bool overlay, bool animate);
    bool close_form(FormElement* form, bool animate);
    void tick(double dt) override;
    bool needs_redraw(bool animate) const override;
    void render(RenderSurface& target) override;
    void fit_form(FormElement* form);
    void size_form(FormElement* form);
    int top_opaque_form() const;

    bool key_event(const KeyEvent& event) override;
    bool char_event(const std::u16string& character) override;
    bool mouse_button(const PointerEvent& event) override;
    void mouse_move(const PointerEvent& event) override;

    // Window and display.
    int run();
    void set_fullscreen(std::int32_t orientation);
    void set_windowed(bool with_menu_bar);
    void set_gx_input(bool on);
    void snapshot_screen();
    ScreenParams client_rect();
    void pause();
    void minimize();
    void bring_to_front();
    void quit();

    // The element that owns the native edit box, or null.
    EditFocus* focused_edit() const;
    // Gives the native edit box to the element (null takes it away); create asks for the native
    // windows when none exist yet.
    void set_edit_focus(EditFocus* element, bool create);

    ApplicationListener* get_listener() const override { return listener_; }
    void set_listener(ApplicationListener* l) { listener_ = l; }
    GameBase& window_host() { return *game_base_; }
    const std::u16string& get_name() const { return name_; }
    void set_background_color(Rgba color) { background_color_ = color; }

    // What the frame renderer and the window host look at.
    const std::vector<FormEntry>& form_stack() const { return forms_; }
    bool forms_empty() const override { return forms_.empty(); }
    std::int32_t fade() const { return fade_level_; }
    const RenderSurface& background_picture() const { return background_; }
    Transition* running_transition() const { return transition_.get(); }
    void request_redraw() override { redraw_ = true; }
    // Replaces the background picture with a copy of the bitmap.
    void take_background(const Surface565& picture) override;

private:
    void paint_frame_meter(RenderSurface& target);
    void delete_transition();
    void notify_shown(FormElement* form);
    void notify_closed(FormElement* form);

    Rgba background_color_{0, 0, 0, 255};
    ApplicationListener* listener_ = nullptr;
    std::u16string name_;
    std::vector<FormEntry> forms_;
    RenderSurface background_;
    std::int32_t fade_level_ = FADE_FULL;
    std::unique_ptr<Transition> transition_;
    std::unique_ptr<GameBase> game_base_;
    FontHandle default_font_;
    FrameMeter frame_ticks_;
    bool redraw_ = true;
    bool animating_ = true;
};
