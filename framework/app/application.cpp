#include "framework/app/application.h"

#include "foundation/locks.h"
#include "foundation/log.h"
#include "framework/app/application_listener.h"
#include "framework/app/game_base.h"
#include "framework/app/standard_types.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/text.h"
#include "framework/graphics/transition.h"
#include "framework/skin/form_element.h"

// The default reaction of a listener. The instance is null before the Application is built and
// after it is gone.
void ApplicationListener::on_other_instance_started(const std::u16string&) {
    if (Application* app = Application::instance())
        app->bring_to_front();
}

Application::Application(const std::u16string& application_name) : name_(application_name) {
    register_standard_types();
    try {
        game_base_ = std::make_unique<GameBase>(*this, application_name);
    } catch (...) {
        unregister_standard_types();  // the factory stays empty when construction fails
        throw;
    }
    default_font_ = make_font(FontDesc(u"Tahoma", 10, 1));
    log() << "Application::Application() this=" << std::to_string(reinterpret_cast<std::uintptr_t>(this)) << "\n";
}

// Undoes the constructor's work with the types last, after the font, the game base, the transition
// and the form stack have been let go.
Application::~Application() {
    log() << "Application::~Application()\n";
    frame_ticks_.clear();
    default_font_ = FontHandle();
    game_base_.reset();
    transition_.reset();
    forms_.clear();
    unregister_standard_types();
}

void Application::delete_transition() { transition_.reset(); }

void Application::notify_shown(FormElement* form) {
    if (listener_)
        listener_->on_form_shown(form);
}

void Application::notify_closed(FormElement* form) {
    if (listener_)
        listener_->on_form_closed(form);
}

void Application::size_form(FormElement* form) {
    const ScreenParams r = client_rect();
    form->set_horizontal(0, r.client_width);
    form->set_vertical(0, r.client_height);
}

// Makes background_ a picture of this form at the current client size, replacing whatever it held.
void Application::fit_form(FormElement* form) {
    const ScreenParams r = client_rect();
    background_.recreate({r.client_width, r.client_height});
    size_form(form);
    // A full form hidden under an overlay is still what that overlay lies on: paint it as shown.
    if (form->visible)
        form->paint_element(background_, {0, 0});
    else
        form->paint(background_, {0, 0});
}

// Searches from the top down: with a full form under two overlays it gives 0. The index is signed
// so that the loop can run past 0, and -1 means there are only overlays or nothing.
int Application::top_opaque_form() const {
    for (int i = static_cast<int>(forms_.size()) - 1; i >= 0; --i)
        if (!forms_[static_cast<std::size_t>(i)].overlay)
            return i;
    return -1;
}

namespace {

// A clone of the form's own visibility animation when the change is to be animated.
std::unique_ptr<Transition> transition_for(FormElement* form, bool animate) {
    Transition* own = form->visibility_animation();
    if (!animate || !own)
        return nullptr;
    return own->clone();
}

// A background of size zero stands for "no picture"; render() then fills with the background
// colour.
void empty_surface(RenderSurface& surface) { surface.recreate({0, 0}); }

}  // namespace

void Application::show_form(FormElement* form, bool overlay, bool animate) {
    redraw_ = true;
    size_form(form);
    if (forms_.empty()) {
        form->set_visible(true);
    } else if (overlay) {
        delete_transition();
        const FormEntry top = forms_.back();
        // Above another overlay, background_ is left alone: it still holds the picture that the
        // lower overlay was lying on.
        if (!top.overlay)
            fit_form(top.form);
        top.form->set_visible(false);
        form->set_visible_animated(true);
    } else {
        delete_transition();
        transition_ = transition_for(form, animate);
        const FormEntry top = forms_.back();
        if (top.overlay) {
            if (transition_) {
                // Rebuilds in background_ what the screen shows now, the faded picture with the
                // overlay on top, so that the transition starts from it.
                background_.fill({0, 0}, background_.size(), FadeOp(fade_level_));
                top.form->paint_element(background_, {0, 0});
            } else {
                empty_surface(background_);
            }
            top.form->set_visible(false);
            form->set_visible(true);
            // The new full form starts without any of the overlay's fade; otherwise render() would
            // step the level back up over it.
            fade_level_ = FADE_FULL;
        } else {
            if (transition_)
                fit_form(top.form);
            top.form->set_visible(false);
            form->set_visible(true);
        }
        if (transition_) {
            // The transition gets the old picture and the new form's cache, with 1 for opening;
            // close_form() passes -1.
            RenderSurface old_picture(background_.size());
            background_.draw_to(old_picture, {0, 0}, CopyOp());
            transition_->start(&old_picture, 1, &form->update_render_cache());
        }
    }
    // Added last because forms_.back() above has to mean the previous top. The listener is told
    // after that and so finds the new form on the stack.
    forms_.push_back({form, overlay});
    notify_shown(form);
}

bool Application::close_form(FormElement* form, bool animate) {
    std::size_t index = 0;
    while (index < forms_.size() && forms_[index].form != form)
        ++index;
    if (index == forms_.size())
        return false;
    redraw_ = true;
    // Told before the form leaves the stack, and only when it was found there.
    notify_closed(form);
    // A form below the top is already covered, so it is taken out without a transition and the top
    // form stays as it is.
    if (index + 1 != forms_.size()) {
        form->set_visible(false);
        forms_.erase(forms_.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }
    // Must be read before pop_back() removes the entry.
    const bool was_overlay = forms_.back().overlay;
    forms_.pop_back();
    if (forms_.empty())
        return true;
    delete_transition();
    const FormEntry top = forms_.back();
    if (was_overlay) {
        form->set_visible(false);
        if (top.overlay) {
            top.form->set_visible_animated(true);
        } else {
            // A full form paints itself, so the picture kept for the overlay is no longer needed.
            // fade_level_ is not reset, and render() brings it back step by step.
            empty_surface(background_);
            top.form->set_visible(true);
        }
    } else {
        transition_ = transition_for(form, animate);
        if (top.overlay) {
            // An overlay comes back to the top and needs its background again. With A full, B
            // overlay and C full, closing C finds A at index 0 and paints it into background_ for
            // B to lie on.
            const int opaque = top_opaque_form();
            if (opaque >= 0)
                fit_form(forms_[static_cast<std::size_t>(opaque)].form);
            top.form->set_visible_animated(true);
        } else {
            top.form->set_visible(true);
            if (transition_)
                fit_form(top.form);
        }
        if (transition_)
            transition_->start(&background_, -1, &form->update_render_cache());
        // Hidden only after its render cache has been handed to the transition.
        form->set_visible(false);
    }
    // tick() sizes just the top form, so this one may have missed a change of the client area
    // while it was covered.
    size_form(top.form);
    return true;
}

void Application::tick(double dt) {
    if (transition_) {
        transition_->update(dt);
        // Direction 0 marks a finished transition. In that same tick the code goes on to the top
        // form; until then the forms get no life_cycle() calls.
        if (transition_->direction == 0)
            delete_transition();
        redraw_ = true;
        if (transition_)
            return;
    }
    if (forms_.empty())
        return;
    FormElement* top = forms_.back().form;
    size_form(top);
    top->life_cycle(dt);
}

bool Application::needs_redraw(bool animate) const {
    if (!forms_.empty()) {
        const FormElement* top = forms_.back().form;
        if (top->is_dirty() || top->is_layout_pending())
            return true;
    }
    if (redraw_)
        return true;
    // animating_ tells whether the last frame had a reason of its own to be drawn. With animate
    // set, one more frame follows the last changed one; that frame sets animating_ to false and
    // the requests stop.
    return animate && animating_;
}

void Application::render(RenderSurface& target) {
    // Has to come before redraw_ is cleared, or the pending request would not count. redraw_ is
    // cleared before painting so that the fades below can ask for another frame.
    animating_ = needs_redraw(false);
    redraw_ = false;
    const SolidFillOp fill_background(fill_color(background_color_));
    if (transition_) {
        target.fill(target.clip_min, target.clip_max - target.clip_min, fill_background);
        transition_->draw(target, {0, 0});
    } else if (forms_.empty()) {
        target.fill(target.clip_min, target.clip_max - target.clip_min, fill_background);
    } else {
        const FormEntry top = forms_.back();
        size_form(top.form);
        if (top.overlay) {
            if (background_.size().x > 0 && background_.size().y > 0)
                background_.draw_to(target, {0, 0}, CopyOp());
            else
                target.fill({0, 0}, target.size(), fill_background);
            target.fill({0, 0}, target.size(), FadeOp(fade_level_));
            // The level just drawn was not the final one, so another frame is needed. The fade
            // moves one step per frame, not by time, and max() stops it at FADE_OVERLAY.
            if (fade_level_ != FADE_OVERLAY)
                redraw_ = true;
            fade_level_ = std::max(fade_level_ - FADE_STEP, FADE_OVERLAY);
        }
        top.form->paint_element(target, {0, 0});
    }
    // The way back: with no overlay on top the level climbs to FADE_FULL, one step per frame, over
    // what was just painted. This also runs during a transition and with no forms at all.
    if (forms_.empty() || !forms_.back().overlay) {
        target.fill({0, 0}, target.size(), FadeOp(fade_level_));
        if (fade_level_ != FADE_FULL)
            redraw_ = true;
        fade_level_ = std::min(fade_level_ + FADE_STEP, FADE_FULL);
    }
    if (log_enabled())
        paint_frame_meter(target);
}

void Application::paint_frame_meter(RenderSurface& target) {
    frame_ticks_.add(tick_count());
    target.fill({0, 0}, {150, 20}, FadeOp(128));
    double average = 0;
    if (frame_ticks_.average(average)) {
        const MeterColor c = frame_meter_color(average);
        draw_text(default_font_, target, Rgba{c.r, c.g, c.b, c.a},
                  frame_meter_text(average, animating_, allocated_pixels()), {0, 0}, {160, 20}, TEXT_CENTER,
                  TEXT_VCENTER, false);
    }
    // Ends the series with the last frame of an animation, so the idle time before the next one
    // does not count as a slow frame.
    if (!animating_)
        frame_ticks_.clear();
}

// Like the two handlers below that return a result, this answers true when no form is open;
// otherwise the top form's answer is passed on.
bool Application::key_event(const KeyEvent& event) {
    return forms_.empty() ? true : forms_.back().form->key_event(event);
}

bool Application::char_event(const std::u16string& character) {
    return forms_.empty() ? true : forms_.back().form->char_event(character);
}

bool Application::mouse_button(const PointerEvent& event) {
    return forms_.empty() ? true : forms_.back().form->mouse_button(event);
}

void Application::mouse_move(const PointerEvent& event) {
    if (!forms_.empty())
        forms_.back().form->mouse_move(event);
}

// background_ takes the size of the picture, not of the client area. The const_cast is needed
// because wrap() wants a changeable surface; here the view serves only as the source of the copy.
void Application::take_background(const Surface565& picture) {
    background_.recreate({picture.width, picture.height});
    // copy the bitmap through a view
    RenderSurface view = RenderSurface::wrap(const_cast<Surface565*>(&picture));
    view.draw_to(background_, {0, 0}, CopyOp());
}

int Application::run() { return game_base_->run_loop(); }
void Application::set_fullscreen(std::int32_t orientation) { game_base_->set_fullscreen(orientation); }
void Application::set_windowed(bool with_menu_bar) { game_base_->set_windowed(with_menu_bar); }
void Application::set_gx_input(bool on) { game_base_->set_gx_input(on); }
void Application::snapshot_screen() { game_base_->snapshot_screen(); }
ScreenParams Application::client_rect() { return game_base_->client_rect(); }
void Application::pause() { game_base_->pause(); }
EditFocus* Application::focused_edit() const { return game_base_->focused_edit(); }
void Application::set_edit_focus(EditFocus* element, bool create) { game_base_->set_edit_focus(element, create); }
void Application::minimize() { ShowWindow(game_base_->main_window(), SW_MINIMIZE); }

void Application::bring_to_front() {
    const HWND window = game_base_->main_window();
    // A modal dialog disables its owner window, so a disabled main window is left where it is.
    if (!IsWindowEnabled(window))
        return;
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

// Only posts the quit message and returns; the message loop of the calling thread ends when it
// gets there.
void Application::quit() { PostQuitMessage(0); }
