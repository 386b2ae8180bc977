// The window host serves whatever owns it, through the owner's interface alone, and holds the
// element that owns the native edit box.
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "framework/app/edit_focus.h"
#include "framework/app/window_owner.h"
#include "framework/graphics/render_surface.h"

namespace {

// An owner that writes down what the host hands it.
class RecordingOwner : public WindowOwner {
public:
    void tick(double dt) override { ticks.push_back(dt); }
    // Answering true each time means that a frame paints whenever there is a display, so the tests
    // can count pictures. The counter is mutable because the question is const.
    bool needs_redraw(bool) const override {
        ++redraw_questions;
        return true;
    }
    void render(RenderSurface& target) override { rendered.push_back(target.size()); }
    void request_redraw() override { ++redraw_requests; }
    // The form's answer is passed back, so the host sees the same taken or not taken result as
    // from a real form.
    bool key_event(const KeyEvent& event) override { return input.key_event(event); }
    bool char_event(const std::u16string& character) override { return input.char_event(character); }
    bool mouse_button(const PointerEvent& event) override { return input.mouse_button(event); }
    void mouse_move(const PointerEvent& event) override { input.mouse_move(event); }
    bool forms_empty() const override { return true; }
    void take_background(const Surface565& picture) override { backgrounds.push_back({picture.width, picture.height}); }
    ApplicationListener* get_listener() const override { return listener; }

    // Null at first: the host has to cope with an owner that nobody listens to.
    ApplicationListener* listener = nullptr;
    std::vector<double> ticks;
    mutable int redraw_questions = 0;
    int redraw_requests = 0;
    std::vector<Point> rendered;
    std::vector<Point> backgrounds;
    RecordingForm input;  // what reached the owner, recorded as a form records it
};

// Runs the host on a RecordingOwner alone, with no Application in the process.
class OwnedHost : public WindowHostTest {
protected:
    void SetUp() override {
        ASSERT_EQ(Application::instance(), nullptr) << "the host must not need an Application";
        host_ = std::make_unique<GameBase>(owner_, u"OwnedHost");
        ASSERT_NE(window(), 0u);
    }
    GameBase& host() override { return *host_; }

    // Declared before host_, which refers to it, so the owner outlives the host.
    RecordingOwner owner_;
    std::unique_ptr<GameBase> host_;
};

TEST_F(OwnedHost, InputReachesTheOwner) {
    send(WM_KEYDOWN, 'Q', 0);
    send(WM_HOTKEY, 7, MAKELPARAM(0, VK_F3));
    send(WM_CHAR, 'a', 1);
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(11, 21));
    // The press took the capture. Giving it up without a button-up makes the host report a second,
    // cancelled button event, which is why two are expected below.
    ReleaseCapture();
    ASSERT_EQ(owner_.input.keys.size(), 2u);
    EXPECT_EQ(owner_.input.keys[0].key, KeyCode::Q);
    EXPECT_EQ(owner_.input.keys[1].key, KeyCode::CallMake);
    EXPECT_EQ(owner_.input.chars, std::vector<std::u16string>{u"a"});
    ASSERT_EQ(owner_.input.buttons.size(), 2u);
    EXPECT_TRUE(owner_.input.buttons[0].down);
    EXPECT_TRUE(owner_.input.buttons[1].cancelled);
    ASSERT_EQ(owner_.input.moves.size(), 1u);
    EXPECT_EQ(owner_.input.moves[0].x, 11);
}

TEST_F(OwnedHost, FramesTicksAndPaintsGoToTheOwner) {
    send(WM_TIMER, FRAME_TIMER_ID);  // windowed: the timer steps
    ASSERT_EQ(owner_.ticks.size(), 1u);
    // Just the bounds are checked, in seconds, since the time that has passed differs from run to
    // run.
    EXPECT_GE(owner_.ticks[0], 0.001);
    EXPECT_LE(owner_.ticks[0], 0.1);
    // The second tick comes from this call, and rendered stays empty because there is no display
    // to draw to.
    host().frame();  // no display: a step without a picture
    EXPECT_EQ(owner_.ticks.size(), 2u);
    EXPECT_TRUE(owner_.rendered.empty());
    // UpdateWindow delivers the paint at once for the invalidated area, so the owner is asked to
    // render even without a display.
    InvalidateRect(window(), nullptr, FALSE);
    UpdateWindow(window());
    ASSERT_FALSE(owner_.rendered.empty());
    EXPECT_EQ(owner_.rendered.back(), (Point{480, 640}));

    host().set_windowed(false);
    host().set_fullscreen(0);  // nothing shown yet: the owner gets the screen picture
    ASSERT_NE(host().current_display(), nullptr);
    // The count runs from the start of the test, so the timer step, the frame and the paint before
    // the mode change must have asked for no redraw.
    EXPECT_EQ(owner_.redraw_requests, 2);
    EXPECT_EQ(owner_.backgrounds, std::vector<Point>{(Point{480, 640})});
    // Earlier paints may have left more than one entry, so the frame is measured against the count
    // at this point.
    const std::size_t painted = owner_.rendered.size();
    host().frame();
    EXPECT_EQ(owner_.rendered.size(), painted + 1);
    EXPECT_GT(owner_.redraw_questions, 0);
}

TEST_F(OwnedHost, WindowEventsAndCommandLinesGoToTheOwnersListener) {
    const std::u16string line = u"lock";
    // The size is in bytes and leaves out the terminator: 4 characters give 8. The cast is needed
    // because the record's pointer is not const.
    COPYDATASTRUCT copy{0, static_cast<DWORD>(line.size() * 2), const_cast<char16_t*>(line.data())};
    send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    // The line is delivered from the queue, not within the send, so the queue has to run before
    // anything can be checked.
    run_queued();  // nobody listens yet: the line is dropped, and nothing breaks
    EXPECT_TRUE(IsWindow(window()));

    RecordingListener listener;
    // Set before WM_CLOSE is sent. Otherwise the window would be destroyed and the key test
    // further down would have no target.
    listener.allow_close = false;
    owner_.listener = &listener;
    send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    run_queued();
    EXPECT_EQ(listener.lines, std::vector<std::u16string>{u"lock"});
    send(WM_ACTIVATE, WA_INACTIVE);
    send(WM_ACTIVATE, WA_ACTIVE);
    send(WM_HELP);
    send(WM_CLOSE);
    EXPECT_EQ(listener.deactivations, 1);
    EXPECT_EQ(listener.activations, 1);
    EXPECT_EQ(listener.helps, 1);
    EXPECT_EQ(listener.close_queries, 1);
    EXPECT_TRUE(IsWindow(window())) << "the listener refused the close";
    listener.consume_keys = true;
    send(WM_KEYDOWN, 'Q', 0);
    EXPECT_EQ(listener.keys.size(), 1u);
    EXPECT_TRUE(owner_.input.keys.empty()) << "a key the listener takes stays with it";
    // The listener is a local of this test, while the host lives until the fixture goes, so the
    // owner must let go of it here.
    owner_.listener = nullptr;
}

// An edit element as the host sees it.
class StubEdit : public EditFocus {
public:
    Point edit_position() const override { return {8, 16}; }
    Point edit_size() const override { return {200, 40}; }
    std::u16string edit_text() const override { return text; }
    bool edit_wraps() const override { return false; }
    Rgba edit_color() const override { return {0, 0, 0, 255}; }
    Rgba edit_background_color() const override { return {255, 255, 255, 255}; }
    FontHandle edit_font() const override { return FontHandle(); }
    // Keeps the changed text, so that edit_text() answers with it from then on.
    void take_edit_text(const std::u16string& changed) override { text = changed; }

    std::u16string text;
};

using EditFocusHolder = AppTest;

// Follows the focused edit through a mode change: the new mode is stored at once, but the display
// is not made until the edit has let go of the box.
TEST_F(EditFocusHolder, WhileAnEditOwnsTheBoxModeChangesAreOnlyRecorded) {
    StubEdit edit;
    EXPECT_EQ(app_->focused_edit(), nullptr);
    host().set_focused_edit(&edit);
    EXPECT_EQ(app_->focused_edit(), &edit);

    app_->set_windowed(false);
    app_->set_fullscreen(0);
    // The flags already tell the new mode, although the display below is still missing.
    EXPECT_FALSE(host().is_windowed());
    EXPECT_FALSE(host().has_menu_bar());
    EXPECT_EQ(host().current_display(), nullptr) << "the box needs the window without a display";
    // KillTimer succeeds just for a timer that exists, which makes it a probe. It also removes the
    // timer, so from here on no timer steps the forms.
    EXPECT_TRUE(KillTimer(window(), FRAME_TIMER_ID)) << "the timer keeps stepping the forms";
    // The client area is the window's, not the display's, while the box is open.
    const ScreenParams client = app_->client_rect();
    EXPECT_EQ(client.client_width, 480);
    EXPECT_EQ(client.client_height, 640);

    host().set_focused_edit(nullptr);
    EXPECT_EQ(app_->focused_edit(), nullptr);
    // With the box released, the next mode change does make the display.
    app_->set_fullscreen(1);
    EXPECT_NE(host().current_display(), nullptr);
}

}  // namespace
