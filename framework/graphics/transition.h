#pragma once
// Screen transitions: an animated change from an old snapshot to a new one (scale, pop, slide,
// flip, and zoom out of a point). Owners test `direction` to see whether one runs and negate it
// to play a running one back.
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "framework/graphics/geometry.h"
#include "framework/graphics/render_surface.h"

class BlendOp565;

// Each coordinate times the factor, truncated towards zero.
Point scale_point(Point point, double factor);

class Transition {
public:
    virtual ~Transition();
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    // A new, idle transition of the same kind and parameters.
    virtual std::unique_ptr<Transition> clone() const = 0;
    // Takes the given snapshots whole (bitmap, clip, ownership), leaving the callers' surfaces
    // empty; direction 1 or more starts at progress 0, anything else at 1.
    virtual void start(RenderSurface* old_snapshot, int direction, RenderSurface* new_snapshot);
    virtual void draw(RenderSurface& target, Point offset) = 0;

    // Advances by dt seconds; at the end the transition is idle and its snapshots are freed.
    void update(double dt);
    bool running() const { return direction != 0; }
    // Replaces the operation that lays the new picture over the old one.
    void set_blend(std::unique_ptr<BlendOp565> op);
    const BlendOp565& blend_op() const { return *blend; }

    std::int32_t direction = 0;  // +1 forwards, -1 backwards, 0 idle or finished
    double progress = 0.0;       // 0 shows only the old picture, 1 only the new one
    double speed;                // progress moves by 5 * speed per second
    RenderSurface old_picture;
    RenderSurface new_picture;

protected:
    explicit Transition(double speed);
    // A new T made from the arguments, with this transition's speed and blend.
    template <class T, class... Args>
    std::unique_ptr<Transition> clone_as(Args&&... args) const {
        auto copy = std::make_unique<T>(std::forward<Args>(args)...);
        copy_settings_to(*copy);
        return copy;
    }
    void copy_settings_to(Transition& other) const;

private:
    std::unique_ptr<BlendOp565> blend;  // a keyed copy by default
};

class ScaleTransition : public Transition {
public:
    ScaleTransition();
    std::unique_ptr<Transition> clone() const override;
    void draw(RenderSurface& target, Point offset) override;

protected:
    explicit ScaleTransition(double speed) : Transition(speed) {}
    // The size factor of the new picture at the current progress.
    virtual double factor() const;
};

// Grows past its size and settles back.
class PopTransition : public ScaleTransition {
public:
    PopTransition();
    std::unique_ptr<Transition> clone() const override;

protected:
    double factor() const override;
};

class SlideTransition : public Transition {
public:
    // 0 enters from the right, 1 from the bottom, 2 from the left, 3 from the top.
    explicit SlideTransition(std::int32_t side);
    std::unique_ptr<Transition> clone() const override;
    void draw(RenderSurface& target, Point offset) override;

    std::int32_t side;
};

// A 3-D point for the flip's card.
struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The old picture as a card that turns over its horizontal centre line to show the new one.
class FlipTransition : public Transition {
public:
    FlipTransition();
    std::unique_ptr<Transition> clone() const override;
    void start(RenderSurface* old_snapshot, int direction, RenderSurface* new_snapshot) override;
    void draw(RenderSurface& target, Point offset) override;

    struct CardEdge {
        Vec3 left;
        Vec3 right;
        double half_height = 0;
    };

    Point size;  // of the new picture at start
    CardEdge old_card;
    CardEdge new_card;
    bool show_new_face = false;
};

// The new picture grows out of a point while its centre travels to the middle.
class ZoomTransition : public Transition {
public:
    explicit ZoomTransition(Point point);
    std::unique_ptr<Transition> clone() const override;
    void draw(RenderSurface& target, Point offset) override;

    Point point;
};

// The transition of a skin keyword ("scale", "pop", "right", "bottom", "left", "top", "flip"),
// matched whole and case-sensitively; null for any other text.
std::unique_ptr<Transition> make_transition(std::u16string_view keyword);
