// The message loop, the frame step and the two display modes of the main window.
#include "foundation/locks.h"
#include "foundation/log.h"
#include "framework/app/application.h"
#include "framework/app/application_listener.h"
#include "framework/app/game_base.h"
#include "framework/graphics/render_surface.h"
#include "platform/gapi.h"
#include "platform/gdi.h"
#include "platform/kernel.h"

double frame_seconds(DWORD now, DWORD last_tick) {
    const double dt = static_cast<DWORD>(now - last_tick) * 0.001;
    if (dt < 0.001)
        return 0.001;
    if (dt > 0.1)
        return 0.1;
    return dt;
}

int GameBase::run_loop() {
    if (!window) {
        log() << "GameBase::run_loop: no main window\n";
        return 0;
    }
    for (;;) {
        if (inactive || paused || !display) {
            if (!GetMessageW(&message, 0, 0, 0))
                return 0;
        } else if (!PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
            frame();
            Sleep(10);
            continue;
        } else if (message.message == WM_QUIT) {
            return 1;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void GameBase::advance_frame_time_and_tick() {
    const DWORD now = tick_count();
    const double dt = frame_seconds(now, last_tick);
    last_tick = now;
    Application::instance()->tick(dt);
}

void GameBase::frame() {
    advance_frame_time_and_tick();
    Application* app = Application::instance();
    if (!app->needs_redraw(true) || !display || !display->begin_frame())
        return;
    RenderSurface target = RenderSurface::wrap(display->back_buffer());
    app->render(target);
    display->present(0);
}

void GameBase::timer_step() {
    if (inactive || paused || display)
        return;
    advance_frame_time_and_tick();
    InvalidateRect(window, nullptr, FALSE);
}

void GameBase::paint() {
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(window, &ps);
    const ScreenParams r = client_rect();
    const int width = r.client_width;
    const int height = r.client_height;
    if (!gdi_buffer || gdi_buffer->width != width || gdi_buffer->height != height)
        gdi_buffer.reset(create_gdi_surface(width, height));
    if (gdi_buffer) {
        RenderSurface target = RenderSurface::wrap(gdi_buffer.get());
        Application::instance()->render(target);
        BitBlt(dc, 0, 0, width, height, gdi_buffer->dc(), 0, 0, SRCCOPY);
    }
    EndPaint(window, &ps);
}

void GameBase::destroy_display() {
    if (!display)
        return;
    display->destroy();
    display.reset();
}

void GameBase::set_fullscreen(std::int32_t orientation) {
    if (display_params.orientation == orientation && !windowed)
        return;
    display_params.orientation = orientation;
    windowed = false;
    destroy_display();
    if (focused_edit)
        return;
    Application* app = Application::instance();
    app->request_redraw();
    display.reset(Display::Create(window, &display_params));
    if (app->forms_empty())
        snapshot_screen();
    KillTimer(window, FRAME_TIMER_ID);
    if (!gx_input)
        GXCloseInput();
    layout_window();
}

void GameBase::set_windowed(bool menu_bar) {
    if (windowed && with_menu_bar == menu_bar)
        return;
    windowed = true;
    with_menu_bar = menu_bar;
    if (focused_edit)
        return;
    Application::instance()->request_redraw();
    destroy_display();
    SetTimer(window, FRAME_TIMER_ID, FRAME_TIMER_MS, nullptr);
    layout_window();
}

void GameBase::set_gx_input(bool on) {
    if (gx_input == on)
        return;
    gx_input = on;
    if (!display)
        return;
    if (on)
        GXOpenInput();
    else
        GXCloseInput();
}

void GameBase::snapshot_screen() {
    const int width = display_params.width;
    const int height = display_params.height;
    std::unique_ptr<Surface565> shot(create_gdi_surface(width, height));
    if (!shot)
        return;
    const HDC screen_dc = GetDC(0);
    BitBlt(shot->dc(), 0, 0, width, height, screen_dc, 0, 0, SRCCOPY);
    ReleaseDC(0, screen_dc);
    Application::instance()->take_background(*shot);
}

ScreenParams GameBase::client_rect() {
    ScreenParams r = screen;
    if (!windowed && !focused_edit) {
        r.screen_width = r.client_width = display_params.width;
        r.screen_height = r.client_height = display_params.height;
        r.orientation = display_params.orientation;
        return r;
    }
    std::int32_t bottom_reserve = menu_bar_height;
    if (!is_smartphone()) {
        SIPINFO sip{};
        sip.cbSize = sizeof sip;
        if (SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0) && (sip.fdwFlags & SIPF_ON))
            bottom_reserve = r.screen_height - sip.rcVisibleDesktop.bottom;
    }
    if (with_menu_bar) {
        r.client_x = 0;
        r.client_y = menu_bar_height;
    }
    r.client_width = r.screen_width - r.client_x;
    r.client_height = r.screen_height - bottom_reserve - r.client_y;
    return r;
}

void GameBase::layout_window() {
    const ScreenParams r = client_rect();
    const HWND bar = menu_bar_info.hwndMB;
    if (windowed || focused_edit) {
        MoveWindow(window, r.client_x, r.client_y, r.client_width, r.client_height, TRUE);
        SHFullScreen(window, (with_menu_bar ? SHFS_SHOWTASKBAR : SHFS_HIDETASKBAR) | SHFS_SHOWSIPBUTTON);
        if (bar)
            MoveWindow(bar, 0, screen.screen_height - menu_bar_height, screen.screen_width, menu_bar_height, TRUE);
        return;
    }
    MoveWindow(window, 0, 0, screen.screen_width, screen.screen_height, TRUE);
    SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    if (bar)
        MoveWindow(bar, 0, screen.screen_height, screen.screen_width, menu_bar_height, FALSE);
}

void GameBase::ResolutionChanged() {
    Application* app = Application::instance();
    ApplicationListener* listener = app ? app->get_listener() : nullptr;
    const ScreenParams p = query_screen_params();
    if (!same_screen(p, screen)) {
        screen = p;
        log() << "Application::ResolutionChanged 2\n";
        if (listener)
            listener->on_resolution_changed();
    }
    layout_window();
}
