// The message loop, the frame step and the two display modes of the main window.
#include "foundation/locks.h"
#include "foundation/log.h"
#include "framework/app/application_listener.h"
#include "framework/app/game_base.h"
#include "framework/graphics/render_surface.h"
#include "platform/window/gapi.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel.h"

// The unsigned difference survives a wrap of the tick counter: previous 0xFFFFFFF0 and now 0x10
// give 32 ms, so 0.032. The result stays within 0.001 to 0.1 seconds, so a step is never zero and
// a stall of 5 seconds advances the forms by only 0.1.
double frame_seconds(DWORD now, DWORD previous) {
    const double dt = static_cast<DWORD>(now - previous) * 0.001;
    if (dt < 0.001)
        return 0.001;
    if (dt > 0.1)
        return 0.1;
    return dt;
}

int GameBase::run_loop() {
    if (!window_) {
        log() << "GameBase::run_loop: no main window\n";
        return 0;
    }
    for (;;) {
        // In these states the loop blocks until a message comes; a windowed host gets its frames
        // from WM_TIMER and WM_PAINT instead. GetMessageW gives zero for WM_QUIT, while the
        // polling branch has to test for it itself.
        if (inactive_ || paused_ || !display_) {
            if (!GetMessageW(&message_, 0, 0, 0))
                return 0;
        } else if (!PeekMessageW(&message_, 0, 0, 0, PM_REMOVE)) {
            frame();
            Sleep(10);
            continue;
        } else if (message_.message == WM_QUIT) {
            return 1;
        }
        TranslateMessage(&message_);
        DispatchMessageW(&message_);
    }
}

void GameBase::advance_frame_time_and_tick() {
    const DWORD now = tick_count();
    const double dt = frame_seconds(now, last_tick_);
    last_tick_ = now;
    owner_.tick(dt);
}

void GameBase::frame() {
    advance_frame_time_and_tick();
    // The tick runs even when nothing is drawn. It comes first because it may ask for a redraw or
    // give the display up, hence the second look at display_.
    if (!owner_.needs_redraw(true) || !display_ || !display_->begin_frame())
        return;
    RenderSurface target = RenderSurface::wrap(display_->back_buffer());
    owner_.render(target);
    display_->present(0);
}

void GameBase::timer_step() {
    // With a display run_loop steps the frames, so a timer message still in the queue must not
    // step them again.
    if (inactive_ || paused_ || display_)
        return;
    advance_frame_time_and_tick();
    InvalidateRect(window_, nullptr, FALSE);
}

void GameBase::paint() {
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(window_, &ps);
    const ScreenParams r = client_rect();
    const int width = r.client_width;
    const int height = r.client_height;
    // The buffer is kept between paints and made anew only when the client area changes size. If
    // none can be made, nothing is drawn, but EndPaint still validates the window, or WM_PAINT
    // would keep coming.
    if (!gdi_buffer_ || gdi_buffer_->width != width || gdi_buffer_->height != height)
        gdi_buffer_.reset(create_gdi_surface(width, height));
    if (gdi_buffer_) {
        RenderSurface target = RenderSurface::wrap(gdi_buffer_.get());
        owner_.render(target);
        BitBlt(dc, 0, 0, width, height, gdi_buffer_->dc(), 0, 0, SRCCOPY);
    }
    EndPaint(window_, &ps);
}

void GameBase::destroy_display() {
    if (!display_)
        return;
    display_->destroy();
    display_.reset();
}

void GameBase::set_fullscreen(std::int32_t orientation) {
    // A screen that changed size in the same orientation still needs a back buffer of its size.
    const bool display_fits =
        display_params_.width == screen_.screen_width && display_params_.height == screen_.screen_height;
    if (display_params_.orientation == orientation && !windowed_ && display_fits)
        return;
    display_params_.orientation = orientation;
    windowed_ = false;
    destroy_display();
    // While an edit element has the focus the mode is only recorded; close_edit_box creates the
    // display from it later.
    if (focused_edit_)
        return;
    owner_.request_redraw();
    display_.reset(Display::Create(window_, &display_params_));
    if (owner_.forms_empty())
        snapshot_screen();
    KillTimer(window_, FRAME_TIMER_ID);
    if (!gx_input_)
        GXCloseInput();
    layout_window();
}

void GameBase::set_windowed(bool menu_bar) {
    if (windowed_ && with_menu_bar_ == menu_bar)
        return;
    windowed_ = true;
    with_menu_bar_ = menu_bar;
    if (focused_edit_)
        return;
    owner_.request_redraw();
    destroy_display();
    // Without a display run_loop blocks, so the timer has to drive the frames.
    SetTimer(window_, FRAME_TIMER_ID, FRAME_TIMER_MS, nullptr);
    layout_window();
}

void GameBase::set_gx_input(bool on) {
    if (gx_input_ == on)
        return;
    gx_input_ = on;
    // Only the setting is kept; set_fullscreen and close_edit_box look at it when they next create
    // a display.
    if (!display_)
        return;
    if (on)
        GXOpenInput();
    else
        GXCloseInput();
}

void GameBase::snapshot_screen() {
    const int width = display_params_.width;
    const int height = display_params_.height;
    std::unique_ptr<Surface565> shot(create_gdi_surface(width, height));
    if (!shot)
        return;
    const HDC screen_dc = GetDC(0);
    BitBlt(shot->dc(), 0, 0, width, height, screen_dc, 0, 0, SRCCOPY);
    ReleaseDC(0, screen_dc);
    owner_.take_background(*shot);
}

ScreenParams GameBase::client_rect() {
    ScreenParams r = screen_;
    if (!windowed_ && !focused_edit_) {
        r.screen_width = r.client_width = display_params_.width;
        r.screen_height = r.client_height = display_params_.height;
        r.orientation = display_params_.orientation;
        return r;
    }
    // The space kept free below is the menu bar or, while the input panel is up, everything under
    // the visible desktop, not the sum of both. With a screen 320 high, a bar of 26 and
    // with_menu_bar_ set, the client height is 320 - 26 - 26 = 268; a visible desktop that ends at
    // 214 gives 320 - 106 - 26 = 188.
    std::int32_t bottom_reserve = menu_bar_height_;
    if (!is_smartphone()) {
        SIPINFO sip{};
        sip.cbSize = sizeof sip;
        if (SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0) && (sip.fdwFlags & SIPF_ON))
            bottom_reserve = r.screen_height - sip.rcVisibleDesktop.bottom;
    }
    if (with_menu_bar_) {
        r.client_x = 0;
        r.client_y = menu_bar_height_;
    }
    r.client_width = r.screen_width - r.client_x;
    r.client_height = r.screen_height - bottom_reserve - r.client_y;
    return r;
}

void GameBase::layout_window() {
    const ScreenParams r = client_rect();
    const HWND bar = menu_bar_info_.hwndMB;
    if (windowed_ || focused_edit_) {
        MoveWindow(window_, r.client_x, r.client_y, r.client_width, r.client_height, TRUE);
        SHFullScreen(window_, (with_menu_bar_ ? SHFS_SHOWTASKBAR : SHFS_HIDETASKBAR) | SHFS_SHOWSIPBUTTON);
        if (bar)
            MoveWindow(bar, 0, screen_.screen_height - menu_bar_height_, screen_.screen_width, menu_bar_height_, TRUE);
        return;
    }
    MoveWindow(window_, 0, 0, screen_.screen_width, screen_.screen_height, TRUE);
    SHFullScreen(window_, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    // The bar is parked just below the bottom edge of the screen.
    if (bar)
        MoveWindow(bar, 0, screen_.screen_height, screen_.screen_width, menu_bar_height_, FALSE);
}

void GameBase::ResolutionChanged() {
    ApplicationListener* listener = owner_.get_listener();
    const ScreenParams p = query_screen_params();
    if (!same_screen(p, screen_)) {
        screen_ = p;
        log() << "Application::ResolutionChanged 2\n";
        if (listener)
            listener->on_resolution_changed();
    }
    // Runs even when the screen is unchanged, since the input panel or the work area may have
    // moved.
    layout_window();
}
