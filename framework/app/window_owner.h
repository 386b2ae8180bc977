#pragma once
// What the window host asks of the object that owns it: the frame step and its picture, the
// input for the forms, the screen picture beneath the first form, and who hears the window's
// events and the command lines handed over by later starts.
#include <string>

#include "framework/skin/input_event.h"

class ApplicationListener;
class RenderSurface;
class Surface565;

class WindowOwner {
public:
    virtual ~WindowOwner() = default;

    virtual void tick(double dt) = 0;
    virtual bool needs_redraw(bool animate) const = 0;
    virtual void render(RenderSurface& target) = 0;
    virtual void request_redraw() = 0;

    virtual bool key_event(const KeyEvent& event) = 0;
    virtual bool char_event(const std::u16string& character) = 0;
    virtual bool mouse_button(const PointerEvent& event) = 0;
    virtual void mouse_move(const PointerEvent& event) = 0;

    // A new display shows what the screen showed until the first form is there.
    virtual bool forms_empty() const = 0;
    virtual void take_background(const Surface565& picture) = 0;

    // Null while nobody listens.
    virtual ApplicationListener* get_listener() const = 0;
};
