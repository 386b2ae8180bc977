#include "app_fixture.h"
#include "foundation/registry.h"
#include "framework/graphics/pixel_ops.h"
#include "platform/gdi/display_kit.h"
#include "platform/window/gapi.h"
#include "platform/kernel.h"
#include "platform/gdi/window_present.h"

namespace {

constexpr char16_t DEVICE_KEY[] = u"HKEY_LOCAL_MACHINE\\Software\\Orvane\\Device";

// A full-screen form of one color that notes the frame times it is given.
class ColorForm : public RecordingForm {
public:
    explicit ColorForm(std::uint16_t color) : color_(color) {}
    void paint(RenderSurface& surface, Point offset) override {
        surface.fill(offset, {width, height}, SolidFillOp(color_));
    }
    void life_cycle(double dt) override {
        steps.push_back(dt);
        RecordingForm::life_cycle(dt);
    }
    std::vector<double> steps;

private:
    std::uint16_t color_;
};

class DisplayModes : public AppTest {
protected:
    // Whether window timer 1 runs (looked at by stopping and starting it again).
    bool timer_runs() {
        if (!KillTimer(window(), FRAME_TIMER_ID))
            return false;
        SetTimer(window(), FRAME_TIMER_ID, FRAME_TIMER_MS, nullptr);
        return true;
    }
    void start_up() {
        app_->set_windowed(false);
        app_->set_gx_input(false);
        app_->set_fullscreen(0);
    }
    // Frames are drawn only once the window is on the screen; with an X server that takes a
    // round of messages.
    bool wait_until_shown() {
        for (int i = 0; i < 300 && !window_is_mapped(window()); ++i) {
            MSG message{};
            while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(10);
        }
        return window_is_mapped(window());
    }
};

TEST_F(DisplayModes, TheStartUpSequenceEndsInFullScreen) {
    EXPECT_TRUE(host().is_windowed());
    EXPECT_TRUE(host().has_menu_bar());
    EXPECT_TRUE(host().takes_gx_input());
    EXPECT_EQ(host().current_display(), nullptr);
    EXPECT_TRUE(timer_runs());

    app_->set_windowed(false);
    EXPECT_TRUE(host().is_windowed());
    EXPECT_FALSE(host().has_menu_bar());
    EXPECT_TRUE(timer_runs());
    app_->set_gx_input(false);
    EXPECT_FALSE(host().takes_gx_input());

    app_->set_fullscreen(0);
    EXPECT_FALSE(host().is_windowed());
    ASSERT_NE(host().current_display(), nullptr);
    EXPECT_FALSE(timer_runs());
    EXPECT_FALSE(gx_input_is_open());
    // The display kit wrote its size back, and the empty stack took a snapshot of that size.
    EXPECT_EQ(host().current_display_params().width, 480);
    EXPECT_EQ(host().current_display_params().height, 640);
    EXPECT_EQ(app_->background_picture().size(), (Point{480, 640}));
    const ScreenParams client = app_->client_rect();
    EXPECT_EQ(client.client_width, 480);
    EXPECT_EQ(client.client_height, 640);
    EXPECT_EQ(client.orientation, 0);
}

TEST_F(DisplayModes, FollowsTheTableOfModes) {
    start_up();
    Display* first = host().current_display();
    app_->set_fullscreen(0);  // the same orientation changes nothing
    EXPECT_EQ(host().current_display(), first);

    app_->set_fullscreen(1);  // another orientation makes the display again
    ASSERT_NE(host().current_display(), nullptr);
    EXPECT_EQ(host().current_display_params().orientation, 1);

    app_->set_windowed(true);
    EXPECT_TRUE(host().is_windowed());
    EXPECT_EQ(host().current_display(), nullptr);
    EXPECT_TRUE(timer_runs());

    app_->set_fullscreen(1);  // while windowed it always makes the display
    EXPECT_FALSE(host().is_windowed());
    EXPECT_NE(host().current_display(), nullptr);
    EXPECT_FALSE(timer_runs());
}

TEST_F(DisplayModes, GameInputFollowsTheSwitchOnlyWithADisplay) {
    app_->set_gx_input(false);
    app_->set_gx_input(true);  // no display yet: only remembered
    EXPECT_FALSE(gx_input_is_open());
    app_->set_gx_input(false);
    app_->set_fullscreen(0);
    app_->set_gx_input(true);
    EXPECT_TRUE(gx_input_is_open());
    app_->set_gx_input(false);
    EXPECT_FALSE(gx_input_is_open());
}

TEST_F(DisplayModes, AFullScreenFramePaintsTheTopFormIntoTheBackBuffer) {
    start_up();
    ColorForm form(0x07E0);
    app_->show_form(&form, false, false);
    ASSERT_TRUE(wait_until_shown());
    form.steps.clear();
    host().frame();
    Surface565* buffer = host().current_display()->back_buffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->row(0)[0], 0x07E0);
    EXPECT_EQ(buffer->row(639)[479], 0x07E0);
    ASSERT_EQ(form.steps.size(), 1u);
    EXPECT_GE(form.steps[0], 0.001);
    EXPECT_LE(form.steps[0], 0.1);
    Sleep(150);  // a long pause advances by no more than 0.1 s
    host().frame();
    ASSERT_EQ(form.steps.size(), 2u);
    EXPECT_DOUBLE_EQ(form.steps[1], 0.1);
    app_->close_form(&form, false);
}

// Ends the loop from inside its third frame step.
class QuittingForm : public ColorForm {
public:
    QuittingForm() : ColorForm(0xFFFF) {}
    void life_cycle(double dt) override {
        ColorForm::life_cycle(dt);
        if (steps.size() == 3)
            PostQuitMessage(0);
    }
};

TEST_F(DisplayModes, TheLoopRunsFramesWhileIdleInFullScreenAndWaitsOtherwise) {
    start_up();
    QuittingForm form;
    app_->show_form(&form, false, false);
    EXPECT_EQ(app_->run(), 1);  // the quit was taken between frames
    EXPECT_EQ(form.steps.size(), 3u);

    app_->pause();  // no frames: the loop waits for messages and ends on the quit with 0
    PostQuitMessage(0);
    EXPECT_EQ(app_->run(), 0);
    EXPECT_EQ(form.steps.size(), 3u);
    app_->close_form(&form, false);
}

TEST_F(DisplayModes, TheWindowedTimerStepsAndRepaintsUnlessPaused) {
    ColorForm form(0x001F);
    app_->show_form(&form, false, false);
    send(WM_TIMER, FRAME_TIMER_ID);
    EXPECT_EQ(form.steps.size(), 1u);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window(), &update, FALSE));  // the whole window is to be painted
    app_->pause();
    send(WM_TIMER, FRAME_TIMER_ID);
    send(WM_ACTIVATE, WA_INACTIVE);
    send(WM_TIMER, FRAME_TIMER_ID);
    EXPECT_EQ(form.steps.size(), 1u);
    app_->close_form(&form, false);
}

TEST_F(DisplayModes, ARotationIsToldOnceAndLaysTheWindowOut) {
    RecordingListener listener;
    app_->set_listener(&listener);
    start_up();
    send(WM_SETTINGCHANGE, SETTINGCHANGE_RESET);  // nothing changed
    EXPECT_EQ(listener.resolution_changes, 0);
    ASSERT_TRUE(registry_set_dword(DEVICE_KEY, u"ScreenWidth", 640));
    ASSERT_TRUE(registry_set_dword(DEVICE_KEY, u"ScreenHeight", 480));
    send(WM_SETTINGCHANGE, SETTINGCHANGE_RESET);
    EXPECT_EQ(listener.resolution_changes, 1);
    EXPECT_EQ(host().measured_screen().screen_width, 640);
    send(WM_SETTINGCHANGE, SPI_SETWORKAREA);
    send(WM_SETTINGCHANGE, 12345);  // not a screen change
    EXPECT_EQ(listener.resolution_changes, 1);
    RECT r{};
    GetWindowRect(window(), &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);

    app_->set_listener(nullptr);  // with no listener nobody is told
    ASSERT_TRUE(registry_set_dword(DEVICE_KEY, u"ScreenWidth", 480));
    ASSERT_TRUE(registry_set_dword(DEVICE_KEY, u"ScreenHeight", 640));
    send(WM_SETTINGCHANGE, SETTINGCHANGE_RESET);
    EXPECT_EQ(host().measured_screen().screen_width, 480);
}

TEST_F(DisplayModes, AScreenOfAnotherSizeGetsABackBufferOfItsSizeInTheSameOrientation) {
    start_up();
    ASSERT_TRUE(registry_set_dword(DEVICE_KEY, u"ScreenWidth", 640));
    ASSERT_TRUE(registry_set_dword(DEVICE_KEY, u"ScreenHeight", 480));
    send(WM_SETTINGCHANGE, SETTINGCHANGE_RESET);
    app_->set_fullscreen(0);
    ASSERT_NE(host().current_display(), nullptr);
    EXPECT_EQ(host().current_display()->back_buffer()->width, 640);
    EXPECT_EQ(host().current_display()->back_buffer()->height, 480);
    const Display* remade = host().current_display();
    app_->set_fullscreen(0);  // the size matches now: the display stays
    EXPECT_EQ(host().current_display(), remade);
    ASSERT_TRUE(registry_set_dword(DEVICE_KEY, u"ScreenWidth", 480));
    ASSERT_TRUE(registry_set_dword(DEVICE_KEY, u"ScreenHeight", 640));
}

TEST_F(DisplayModes, WindowedClientAreaLeavesRoomForTheTaskBar) {
    const ScreenParams client = app_->client_rect();
    EXPECT_EQ(client.screen_width, 480);
    EXPECT_EQ(client.client_x, 0);
    EXPECT_EQ(client.client_y, 0);  // no menu bar on this device
    EXPECT_EQ(client.client_width, 480);
    EXPECT_EQ(client.client_height, 640);
}

}  // namespace
