#include "framework/app/application.h"

#include "foundation/locks.h"
#include "foundation/log.h"
#include "framework/app/application_listener.h"
#include "framework/app/game_base.h"
#include "framework/app/standard_types.h"
#include "framework/graphics/transition.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/text.h"
#include "framework/skin/form_element.h"

void ApplicationListener::on_other_instance_started(const std::u16string&) {
    if (Application* app = Application::instance())
        app->bring_to_front();
}

Application::Application(const std::u16string& application_name) : name(application_name) {
    register_standard_types();
    try {
        game_base = std::make_unique<GameBase>(application_name);
    } catch (...) {
        unregister_standard_types();  // the factory stays empty when construction fails
        throw;
    }
    default_font = make_font(FontDesc(u"Tahoma", 10, 1));
    log() << "Application::Application() this=" << std::to_string(reinterpret_cast<std::uintptr_t>(this)) << "\n";
}

Application::~Application() {
    log() << "Application::~Application()\n";
    frame_ticks.clear();
    default_font = FontHandle();
    game_base.reset();
    transition.reset();
    forms.clear();
    unregister_standard_types();
}

void Application::delete_transition() { transition.reset(); }

void Application::notify_shown(FormElement* form) {
    if (listener)
        listener->on_form_shown(form);
}

void Application::notify_closed(FormElement* form) {
    if (listener)
        listener->on_form_closed(form);
}

void Application::size_form(FormElement* form) {
    const ScreenParams r = client_rect();
    form->set_horizontal(0, r.client_width);
    form->set_vertical(0, r.client_height);
}

void Application::fit_form(FormElement* form) {
    const ScreenParams r = client_rect();
    background.recreate({r.client_width, r.client_height});
    size_form(form);
    // A full form hidden under an overlay is still what that overlay lies on: paint it as shown.
    if (form->visible)
        form->paint_element(background, {0, 0});
    else
        form->paint(background, {0, 0});
}

int Application::top_opaque_form() const {
    for (int i = static_cast<int>(forms.size()) - 1; i >= 0; --i)
        if (!forms[static_cast<std::size_t>(i)].overlay)
            return i;
    return -1;
}

namespace {

// A clone of the form's own visibility animation when the change is to be animated.
std::unique_ptr<Transition> transition_for(FormElement* form, bool animate) {
    Transition* own = form->visibility_animation();
    if (!animate || !own)
        return nullptr;
    return std::unique_ptr<Transition>(own->clone());
}

void empty_surface(RenderSurface& surface) { surface.recreate({0, 0}); }

}  // namespace

void Application::show_form(FormElement* form, bool overlay, bool animate) {
    redraw = true;
    size_form(form);
    if (forms.empty()) {
        form->set_visible(true);
    } else if (overlay) {
        delete_transition();
        const FormEntry top = forms.back();
        if (!top.overlay)
            fit_form(top.form);
        top.form->set_visible(false);
        form->set_visible_animated(true);
    } else {
        delete_transition();
        transition = transition_for(form, animate);
        const FormEntry top = forms.back();
        if (top.overlay) {
            if (transition) {
                background.fill({0, 0}, background.size(), FadeOp(fade_level));
                top.form->paint_element(background, {0, 0});
            } else {
                empty_surface(background);
            }
            top.form->set_visible(false);
            form->set_visible(true);
            fade_level = FADE_FULL;
        } else {
            if (transition)
                fit_form(top.form);
            top.form->set_visible(false);
            form->set_visible(true);
        }
        if (transition) {
            RenderSurface old_picture(background.size());
            background.draw_to(old_picture, {0, 0}, CopyOp());
            transition->start(&old_picture, 1, &form->update_render_cache());
        }
    }
    forms.push_back({form, overlay});
    notify_shown(form);
}

bool Application::close_form(FormElement* form, bool animate) {
    std::size_t index = 0;
    while (index < forms.size() && forms[index].form != form)
        ++index;
    if (index == forms.size())
        return false;
    redraw = true;
    notify_closed(form);
    if (index + 1 != forms.size()) {
        form->set_visible(false);
        forms.erase(forms.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }
    const bool was_overlay = forms.back().overlay;
    forms.pop_back();
    if (forms.empty())
        return true;
    delete_transition();
    const FormEntry top = forms.back();
    if (was_overlay) {
        form->set_visible(false);
        if (top.overlay) {
            top.form->set_visible_animated(true);
        } else {
            empty_surface(background);
            top.form->set_visible(true);
        }
    } else {
        transition = transition_for(form, animate);
        if (top.overlay) {
            const int opaque = top_opaque_form();
            if (opaque >= 0)
                fit_form(forms[static_cast<std::size_t>(opaque)].form);
            top.form->set_visible_animated(true);
        } else {
            top.form->set_visible(true);
            if (transition)
                fit_form(top.form);
        }
        if (transition)
            transition->start(&background, -1, &form->update_render_cache());
        form->set_visible(false);
    }
    size_form(top.form);
    return true;
}

void Application::tick(double dt) {
    if (transition) {
        transition->update(dt);
        if (transition->direction == 0)
            delete_transition();
        redraw = true;
        if (transition)
            return;
    }
    if (forms.empty())
        return;
    FormElement* top = forms.back().form;
    size_form(top);
    top->life_cycle(dt);
}

bool Application::needs_redraw(bool animate) const {
    if (!forms.empty()) {
        const FormElement* top = forms.back().form;
        if (top->is_dirty() || top->is_layout_pending())
            return true;
    }
    if (redraw)
        return true;
    return animate && animating;
}

void Application::render(RenderSurface& target) {
    animating = needs_redraw(false);
    redraw = false;
    const SolidFillOp fill_background(fill_color(background_color));
    if (transition) {
        target.fill(target.clip_min, target.clip_max - target.clip_min, fill_background);
        transition->draw(target, {0, 0});
    } else if (forms.empty()) {
        target.fill(target.clip_min, target.clip_max - target.clip_min, fill_background);
    } else {
        const FormEntry top = forms.back();
        size_form(top.form);
        if (top.overlay) {
            if (background.size().x > 0 && background.size().y > 0)
                background.draw_to(target, {0, 0}, CopyOp());
            else
                target.fill({0, 0}, target.size(), fill_background);
            target.fill({0, 0}, target.size(), FadeOp(fade_level));
            if (fade_level != FADE_OVERLAY)
                redraw = true;
            fade_level = std::max(fade_level - FADE_STEP, FADE_OVERLAY);
        }
        top.form->paint_element(target, {0, 0});
    }
    if (forms.empty() || !forms.back().overlay) {
        target.fill({0, 0}, target.size(), FadeOp(fade_level));
        if (fade_level != FADE_FULL)
            redraw = true;
        fade_level = std::min(fade_level + FADE_STEP, FADE_FULL);
    }
    if (log_enabled())
        paint_frame_meter(target);
}

void Application::paint_frame_meter(RenderSurface& target) {
    frame_ticks.add(tick_count());
    target.fill({0, 0}, {150, 20}, FadeOp(128));
    double average = 0;
    if (frame_ticks.average(average)) {
        const MeterColor c = frame_meter_color(average);
        draw_text(default_font, target, Rgba{c.r, c.g, c.b, c.a},
                  frame_meter_text(average, animating, allocated_pixels()), {0, 0}, {160, 20}, TEXT_CENTER,
                  TEXT_VCENTER, false);
    }
    if (!animating)
        frame_ticks.clear();
}

bool Application::key_event(const KeyEvent& event) {
    return forms.empty() ? true : forms.back().form->key_event(event);
}

bool Application::char_event(const std::u16string& character) {
    return forms.empty() ? true : forms.back().form->char_event(character);
}

bool Application::mouse_button(const PointerEvent& event) {
    return forms.empty() ? true : forms.back().form->mouse_button(event);
}

void Application::mouse_move(const PointerEvent& event) {
    if (!forms.empty())
        forms.back().form->mouse_move(event);
}

void Application::take_background(const Surface565& picture) {
    background.recreate({picture.width, picture.height});
    // copy the bitmap through a view
    RenderSurface view = RenderSurface::wrap(const_cast<Surface565*>(&picture));
    view.draw_to(background, {0, 0}, CopyOp());
}

int Application::run() { return game_base->run_loop(); }
void Application::set_fullscreen(std::int32_t orientation) { game_base->set_fullscreen(orientation); }
void Application::set_windowed(bool with_menu_bar) { game_base->set_windowed(with_menu_bar); }
void Application::set_gx_input(bool on) { game_base->set_gx_input(on); }
void Application::snapshot_screen() { game_base->snapshot_screen(); }
ScreenParams Application::client_rect() { return game_base->client_rect(); }
void Application::pause() { game_base->pause(); }
void Application::minimize() { ShowWindow(game_base->main_window(), SW_MINIMIZE); }

void Application::bring_to_front() {
    const HWND window = game_base->main_window();
    if (!IsWindowEnabled(window))
        return;
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

void Application::quit() { PostQuitMessage(0); }
