/*
 * Checks the application's stack of forms from outside: which form is visible, how the picture
 * beneath an overlay is dimmed, when a transition runs and when another frame is due. The tests
 * show and close forms of one color, move time on with tick, paint into a private surface with
 * render, and then read single pixels and recorded calls. Fading and time are separate: the fade
 * level moves one step per painted frame, while transitions and form steps move by the seconds
 * given to tick.
 */
#include "app_fixture.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/transition.h"

namespace {

// Pixels are 16-bit 5-6-5: 0xF800 sets the five red bits and 0x001F the five blue ones, so a
// dimmed red cannot be mistaken for blue.
constexpr std::uint16_t RED = 0xF800;
constexpr std::uint16_t BLUE = 0x001F;
constexpr Point SCREEN{480, 640};

// Runs FadeOp over a range of one pixel, so the expected colors carry the op's own rounding
// instead of a value worked out by hand. Level 256 leaves the color as it is; 128 is half
// brightness.
std::uint16_t faded(std::uint16_t color, int level) {
    std::uint16_t pixel = color;
    FadeOp(level).fill(&pixel, &pixel + 1);
    return pixel;
}

// A form of one color; an overlay paints only a small square at its top left.
class PaintedForm : public RecordingForm {
public:
    explicit PaintedForm(std::uint16_t color, Point size = {0, 0}) : color_(color), size_(size) {}
    void paint(RenderSurface& surface, Point offset) override {
        // A size.x of 0 selects the form's width and height as they are at paint time, 480 x 640
        // once a full form has been shown. A size of {20, 20} covers 20 pixels each way from the
        // offset.
        const Point size = size_.x ? size_ : Point{width, height};
        surface.fill(offset, size, SolidFillOp(color_));
    }
    // The step is noted and not passed on to the base class, so steps holds one entry for each
    // advance this form was given.
    void life_cycle(double dt) override { steps.push_back(dt); }
    std::vector<double> steps;

private:
    std::uint16_t color_;
    Point size_;
};

class FormStack : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app_->set_listener(&listener_);
        frame_ = std::make_unique<RenderSurface>(SCREEN);
    }
    // One painted frame; returns the pixel far from any overlay's square.
    std::uint16_t render() {
        app_->render(*frame_);
        return frame_->target->row(600)[400];
    }
    // Paints the given number of frames and returns the fade level after each. The pixel comes
    // from the level in force before the frame's step, so the two lists are one step apart: the
    // first dimmed frame is painted at 256 and leaves 240 behind.
    std::vector<int> fades_over(int frames, std::vector<std::uint16_t>* pixels = nullptr) {
        std::vector<int> levels;
        for (int i = 0; i < frames; ++i) {
            const std::uint16_t pixel = render();
            if (pixels)
                pixels->push_back(pixel);
            levels.push_back(app_->fade());
        }
        return levels;
    }

    RecordingListener listener_;
    std::unique_ptr<RenderSurface> frame_;
    // Members, so that they outlive the stack that the fixture empties at the end.
    PaintedForm full_{RED};
    PaintedForm overlay_{BLUE, {20, 20}};
    PaintedForm upper_{0x07E0, {10, 10}};
    PaintedForm second_{BLUE};
    PaintedForm third_{RED};
};

TEST_F(FormStack, TheFirstFormIsVisibleAtOnce) {
    // Hidden beforehand, so that the visible flag checked below must come from show_form. With no
    // form beneath there is nothing to move from, and the animation is not run although one is set
    // and asked for.
    full_.set_visible(false);
    full_.set_visibility_animation(make_transition(u"scale"));
    app_->show_form(&full_, false, true);
    EXPECT_TRUE(full_.visible);
    EXPECT_EQ(app_->running_transition(), nullptr);
    EXPECT_EQ(listener_.shown, (std::vector<FormElement*>{&full_}));
    EXPECT_EQ(full_.width, 480);
    EXPECT_EQ(full_.height, 640);
    EXPECT_EQ(render(), RED);
}

TEST_F(FormStack, AnOverlayDimsThePictureBeneathInEightFramesAndClosingBrightensIt) {
    app_->show_form(&full_, false, false);
    app_->show_form(&overlay_, true, false);
    EXPECT_FALSE(full_.visible);
    EXPECT_TRUE(overlay_.visible);
    // Showing the overlay takes a picture of the full form, which is then hidden; later frames dim
    // this picture, which itself stays at full red.
    ASSERT_EQ(app_->background_picture().size(), SCREEN);
    EXPECT_EQ(app_->background_picture().target->row(600)[400], RED);

    std::vector<std::uint16_t> pixels;
    // The level falls by 16 a frame, from 256 to 128 in eight frames; the ninth shows that it
    // stops there.
    EXPECT_EQ(fades_over(9, &pixels), (std::vector<int>{240, 224, 208, 192, 176, 160, 144, 128, 128}));
    const int used[] = {256, 240, 224, 208, 192, 176, 160, 144, 128};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pixels[static_cast<std::size_t>(i)], faded(RED, used[i])) << "frame " << i;
    EXPECT_EQ(frame_->target->row(5)[5], BLUE);  // the overlay itself is not dimmed
    EXPECT_FALSE(app_->needs_redraw(false));     // settled at half brightness

    EXPECT_TRUE(app_->close_form(&overlay_, false));
    EXPECT_TRUE(full_.visible);
    EXPECT_FALSE(overlay_.visible);
    // With the overlay gone the picture is dropped, and its size falls back to 0 x 0. The form
    // itself is painted again and the level climbs from 128 by 16 a frame, so there is no jump in
    // brightness.
    EXPECT_EQ(app_->background_picture().size(), (Point{0, 0}));
    pixels.clear();
    EXPECT_EQ(fades_over(9, &pixels), (std::vector<int>{144, 160, 176, 192, 208, 224, 240, 256, 256}));
    const int climbing[] = {128, 144, 160, 176, 192, 208, 224, 240, 256};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pixels[static_cast<std::size_t>(i)], faded(RED, climbing[i])) << "frame " << i;
    EXPECT_EQ(pixels.back(), RED);
    EXPECT_EQ(listener_.closed, (std::vector<FormElement*>{&overlay_}));
}

TEST_F(FormStack, ClosingAnOverlayOverAnOverlayShowsTheLowerOneOverTheDimmedPicture) {
    app_->show_form(&full_, false, false);
    app_->show_form(&overlay_, true, false);
    // Eight frames bring the level down to 128, so the render after the close must already be at
    // half brightness; a fade started afresh would show 256 there.
    fades_over(8);
    app_->show_form(&upper_, true, false);
    EXPECT_FALSE(overlay_.visible);
    EXPECT_TRUE(app_->close_form(&upper_, false));
    EXPECT_TRUE(overlay_.visible);
    EXPECT_FALSE(full_.visible);
    EXPECT_EQ(app_->background_picture().size(), SCREEN);
    EXPECT_EQ(render(), faded(RED, 128));
    // Point (15, 15) lies inside the lower overlay's 20 x 20 square but outside the closed one's
    // 10 x 10 square, so blue here proves which of them was painted.
    EXPECT_EQ(frame_->target->row(15)[15], BLUE);
}

TEST_F(FormStack, ClosingAFormInTheMiddleOnlyRemovesIt) {
    app_->show_form(&full_, false, false);
    app_->show_form(&overlay_, true, false);
    app_->show_form(&second_, false, false);
    EXPECT_TRUE(app_->close_form(&overlay_, false));
    ASSERT_EQ(app_->form_stack().size(), 2u);
    EXPECT_EQ(app_->form_stack()[0].form, &full_);
    EXPECT_EQ(app_->form_stack()[1].form, &second_);
    EXPECT_TRUE(second_.visible);
    EXPECT_FALSE(overlay_.visible);
    // The result is an index into the stack, counted from the bottom: second_ moved from 2 to 1
    // when the overlay below it was taken out.
    EXPECT_EQ(app_->top_opaque_form(), 1);
}

TEST_F(FormStack, ClosingAFormNotInTheStackDoesNothing) {
    app_->show_form(&full_, false, false);
    // An unknown form gives false, and neither the listener nor the stack notices the call.
    EXPECT_FALSE(app_->close_form(&overlay_, false));
    EXPECT_TRUE(listener_.closed.empty());
    EXPECT_EQ(app_->form_stack().size(), 1u);
}

TEST_F(FormStack, AFullFormWithoutAnimationReplacesTheTopAtOnce) {
    // A transition needs both the animate argument and an animation set on the form. Here the
    // first show has the animation without the argument, and the later show of third_ has the
    // argument without the animation.
    second_.set_visibility_animation(make_transition(u"scale"));
    app_->show_form(&full_, false, false);
    app_->show_form(&second_, false, false);  // animate false
    EXPECT_EQ(app_->running_transition(), nullptr);
    EXPECT_FALSE(full_.visible);
    EXPECT_TRUE(second_.visible);
    EXPECT_EQ(render(), BLUE);

    app_->show_form(&third_, false, true);  // no visibility animation
    EXPECT_EQ(app_->running_transition(), nullptr);
    EXPECT_EQ(render(), RED);
}

TEST_F(FormStack, AnAnimatedFormRunsItsTransitionAndOnlyTheTransitionAdvances) {
    PaintedForm& second = second_;
    second.set_visibility_animation(make_transition(u"right"));
    app_->show_form(&full_, false, false);
    app_->show_form(&second, false, true);
    Transition* transition = app_->running_transition();
    ASSERT_NE(transition, nullptr);
    EXPECT_NE(transition, second.visibility_animation());  // a clone runs
    EXPECT_EQ(transition->direction, 1);

    app_->tick(0.1);  // half-way at speed 1 (0.2 s)
    // While the transition runs it takes the whole tick, so the new form has no steps yet.
    EXPECT_TRUE(second.steps.empty());
    app_->render(*frame_);
    EXPECT_EQ(frame_->target->row(300)[100], RED);   // the old form still on the left half
    EXPECT_EQ(frame_->target->row(300)[400], BLUE);  // the new one slides in from the right
    app_->tick(0.1);                                 // done: the transition goes and the form takes the same step
    EXPECT_EQ(app_->running_transition(), nullptr);
    app_->tick(0.05);
    // The tick that ends the transition also reaches the form, which gives 0.1 followed by 0.05;
    // the first half of the slide left no entry.
    EXPECT_EQ(second.steps, (std::vector<double>{0.1, 0.05}));
    EXPECT_EQ(render(), BLUE);

    EXPECT_TRUE(app_->close_form(&second, true));  // runs backwards to the form beneath
    ASSERT_NE(app_->running_transition(), nullptr);
    EXPECT_EQ(app_->running_transition()->direction, -1);
    // Visibility changes hands when the close starts, not when the backward transition ends.
    EXPECT_TRUE(full_.visible);
    EXPECT_FALSE(second.visible);
    // Three ticks make 0.3 s, well over the 0.2 s the transition lasts, so rounding cannot leave
    // it unfinished.
    for (int i = 0; i < 3; ++i)
        app_->tick(0.1);
    EXPECT_EQ(app_->running_transition(), nullptr);
    EXPECT_EQ(render(), RED);
}

TEST_F(FormStack, OnlyTheTopFormAdvancesAndGetsTheInput) {
    PaintedForm& top = second_;
    app_->show_form(&full_, false, false);
    app_->show_form(&top, false, false);
    app_->tick(0.02);
    EXPECT_TRUE(full_.steps.empty());
    EXPECT_EQ(top.steps, (std::vector<double>{0.02}));
    app_->key_event({KeyCode::Enter, true, true});
    app_->mouse_button({1, 2, 3, true, false});
    app_->mouse_move({4, 5, 6, false, false});
    app_->char_event(u"x");
    EXPECT_EQ(top.keys.size(), 1u);
    EXPECT_EQ(top.buttons.size(), 1u);
    EXPECT_EQ(top.moves.size(), 1u);
    EXPECT_EQ(top.chars.size(), 1u);
    EXPECT_TRUE(full_.keys.empty());
    EXPECT_TRUE(full_.buttons.empty());
}

TEST_F(FormStack, AnEmptyStackTakesTheInputAndPaintsTheBackground) {
    // With no form to ask, the key, button and character calls report the event as taken.
    EXPECT_TRUE(app_->key_event({KeyCode::Enter, true, true}));
    EXPECT_TRUE(app_->mouse_button({1, 2, 3, true, false}));
    EXPECT_TRUE(app_->char_event(u"x"));
    app_->mouse_move({1, 2, 3, false, false});
    app_->set_background_color({0, 0, 255, 255});
    // The 8-bit blue of 255 becomes the full five bits, 0x001F, which equals BLUE.
    EXPECT_EQ(render(), BLUE);
    EXPECT_EQ(app_->top_opaque_form(), -1);
}

// The argument chooses between asking for a change not yet painted (false) and also asking for one
// closing frame (true). After a change the first frame settles the former and the second frame the
// latter.
TEST_F(FormStack, RedrawIsAskedForUntilAFrameAfterTheLastChange) {
    app_->show_form(&full_, false, false);
    EXPECT_TRUE(app_->needs_redraw(false));
    render();
    EXPECT_FALSE(app_->needs_redraw(false));
    EXPECT_TRUE(app_->needs_redraw(true));  // one more frame after the last change
    render();
    EXPECT_FALSE(app_->needs_redraw(true));
    full_.make_dirty();
    EXPECT_TRUE(app_->needs_redraw(false));
}

TEST_F(FormStack, AFullFormOverAnOverlayShowsUndimmedAndClosingItDimsTheFormBeneathAgain) {
    app_->show_form(&full_, false, false);
    app_->show_form(&overlay_, true, false);
    fades_over(8);
    app_->show_form(&second_, false, false);
    EXPECT_FALSE(overlay_.visible);
    // A full form needs no picture beneath it, so the picture is dropped and the level jumps from
    // 128 to 256 without fading.
    EXPECT_EQ(app_->background_picture().size(), (Point{0, 0}));
    EXPECT_EQ(app_->fade(), 256);
    EXPECT_EQ(render(), BLUE);  // not dimmed

    // The overlay is on top again: the full form beneath it is its background once more.
    EXPECT_TRUE(app_->close_form(&second_, false));
    EXPECT_TRUE(overlay_.visible);
    EXPECT_FALSE(second_.visible);
    ASSERT_EQ(app_->background_picture().size(), SCREEN);
    EXPECT_EQ(app_->background_picture().target->row(600)[400], RED);
    // The dimming starts over from 256 rather than going on from the 128 reached earlier. The
    // second of these frames is painted at 240, which is what the pixel check below expects.
    EXPECT_EQ(fades_over(2), (std::vector<int>{240, 224}));
    EXPECT_EQ(frame_->target->row(600)[400], faded(RED, 240));
}

TEST_F(FormStack, AnAnimatedFullFormOverAnOverlayStartsFromTheScreenAsItWas) {
    second_.set_visibility_animation(make_transition(u"right"));
    app_->show_form(&full_, false, false);
    app_->show_form(&overlay_, true, false);
    fades_over(8);
    app_->show_form(&second_, false, true);
    ASSERT_NE(app_->running_transition(), nullptr);
    EXPECT_EQ(app_->fade(), 256);
    app_->tick(0.1);  // half-way
    app_->render(*frame_);
    // The eighth frame was painted at 144 and left the level at 128. The outgoing picture shows
    // 128, so it is painted at the current level and is no copy of the last frame. The reset of
    // fade() to 256 does not brighten it.
    EXPECT_EQ(frame_->target->row(300)[100], faded(RED, 128));  // the dimmed screen leaves on the left
    EXPECT_EQ(frame_->target->row(300)[400], BLUE);             // the new form comes in from the right
}

}  // namespace

namespace {

TEST_F(FormStack, WhileLoggingAFrameTimeBoxIsDrawnInTheCorner) {
    app_->show_form(&full_, false, false);
    render();
    EXPECT_EQ(frame_->target->row(2)[2], RED);  // logging is off
    ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 1));
    log() << "";  // the log reads its switch on every call
    ASSERT_TRUE(log_enabled());
    for (int i = 0; i < 2; ++i) {  // the average needs two frames of one unbroken animation
        // Each frame must follow a change, or the animation counts as broken off and there is no
        // average to show.
        full_.make_dirty();
        render();
    }
    // The four probes fix the box at 150 x 20 pixels: (149, 19) is the last one dimmed, while x =
    // 150 and y = 20 are still plain red.
    EXPECT_EQ(frame_->target->row(2)[2], faded(RED, 128));
    EXPECT_EQ(frame_->target->row(19)[149], faded(RED, 128));
    EXPECT_EQ(frame_->target->row(20)[2], RED);
    EXPECT_EQ(frame_->target->row(2)[150], RED);
    bool text = false;  // the average frame time, written over the dimmed corner
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 160; ++x)
            text = text || (frame_->target->row(y)[x] != RED && frame_->target->row(y)[x] != faded(RED, 128));
    EXPECT_TRUE(text);
    // Setting the value is not enough: the log call after it makes the log read the 0, so that
    // logging does not stay on for later tests.
    ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 0));
    log() << "";
}

}  // namespace
