#include "app_fixture.h"
#include "platform/gdi/window_present.h"

namespace {

class WindowProc : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app_->set_listener(&listener_);
        app_->show_form(&form_, false, false);
    }

    // Takes the count in bytes, so that tests can also give counts no text could have. The record
    // may live on the stack because the send returns after it has been handled.
    void copy_data(ULONG_PTR kind, const void* data, DWORD bytes) {
        COPYDATASTRUCT copy{kind, bytes, const_cast<void*>(data)};
        send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    }
    // Two bytes a character, without a terminator: "run" goes over as 6 bytes.
    void copy_text(const std::u16string& text) { copy_data(0, text.data(), static_cast<DWORD>(text.size() * 2)); }

    RecordingListener listener_;
    RecordingForm form_;
};

TEST_F(WindowProc, APressAndReleaseArriveAtButtonDownAndCaptureChange) {
    // Posted, not sent, so that the message loop takes them and the events carry a message time.
    PostMessageW(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    PostMessageW(window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(12, 22));
    PostMessageW(window(), WM_LBUTTONUP, 0, MAKELPARAM(15, 25));
    run_queued();
    // The button-up and the end of the capture together give one release, not two.
    ASSERT_EQ(form_.buttons.size(), 2u);
    const PointerEvent& press = form_.buttons[0];
    EXPECT_EQ(press.x, 10);
    EXPECT_EQ(press.y, 20);
    EXPECT_TRUE(press.down);
    EXPECT_FALSE(press.cancelled);
    const PointerEvent& release = form_.buttons[1];
    EXPECT_EQ(release.x, 15);
    EXPECT_EQ(release.y, 25);
    EXPECT_FALSE(release.down);
    EXPECT_FALSE(release.cancelled);
    EXPECT_GE(release.time, press.time);
    EXPECT_NE(press.time, 0u);  // stamped with the time of the message the loop took
    ASSERT_EQ(form_.moves.size(), 1u);
    EXPECT_EQ(form_.moves[0].x, 12);
    // The release must also give the capture back, or later stylus input would keep going to this
    // window.
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(WindowProc, ALostCaptureIsACancelledReleaseFarAway) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    EXPECT_EQ(GetCapture(), window());
    ReleaseCapture();  // taken away without a button-up
    ASSERT_EQ(form_.buttons.size(), 2u);
    // A lost capture has no position of its own. A point far off keeps the release from counting
    // as one inside an element.
    EXPECT_EQ(form_.buttons[1].x, NO_RELEASE_POINT);
    EXPECT_EQ(form_.buttons[1].y, NO_RELEASE_POINT);
    EXPECT_FALSE(form_.buttons[1].down);
    EXPECT_TRUE(form_.buttons[1].cancelled);
}

TEST_F(WindowProc, PointerCoordinatesAreSignedSixteenBitValues) {
    // The coordinates travel as 16-bit words: -5 as 0xFFFB and -300 as 0xFED4. Read without their
    // sign they would come out as 65531 and 65236.
    send(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-5), static_cast<WORD>(-300)));
    ASSERT_EQ(form_.moves.size(), 1u);
    EXPECT_EQ(form_.moves[0].x, -5);
    EXPECT_EQ(form_.moves[0].y, -300);
}

TEST_F(WindowProc, KeysGoToTheListenerFirstAndThenToTheForms) {
    struct Case {
        UINT message;
        WPARAM vk;
        LPARAM lparam;
        bool consume;
        KeyCode key;
        bool down, first, reaches_form;
    };
    // Bit 30 of lParam says that the key was down before the message. On a key-down that means
    // auto-repeat, so first is false. A key-up has it set as a matter of course, so first stays
    // true there.
    const Case cases[] = {
        {WM_KEYDOWN, VK_F1, 0, false, KeyCode::SoftLeft, true, true, true},
        {WM_KEYDOWN, VK_F1, LPARAM{1} << 30, false, KeyCode::SoftLeft, true, false, true},  // auto-repeat
        {WM_KEYUP, VK_F1, LPARAM{1} << 30, false, KeyCode::SoftLeft, false, true, true},
        {WM_KEYDOWN, VK_ESCAPE, 0, false, KeyCode::Backspace, true, true, true},
        {WM_KEYDOWN, VK_F5, 0, false, KeyCode::None, true, true, true},
        {WM_KEYDOWN, 'Q', 0, true, KeyCode::Q, true, true, false},  // consumed by the listener
    };
    for (const Case& c : cases) {
        // Both records are emptied for each row, so the sizes below count this row's event alone.
        listener_.keys.clear();
        form_.keys.clear();
        listener_.consume_keys = c.consume;
        send(c.message, c.vk, c.lparam);
        ASSERT_EQ(listener_.keys.size(), 1u) << c.vk;
        EXPECT_EQ(listener_.keys[0].key, c.key) << c.vk;
        EXPECT_EQ(listener_.keys[0].down, c.down) << c.vk;
        EXPECT_EQ(listener_.keys[0].first, c.first) << c.vk;
        ASSERT_EQ(form_.keys.size(), c.reaches_form ? 1u : 0u) << c.vk;
    }
}

TEST_F(WindowProc, HotKeysReachTheFormsAndNeverTheListener) {
    // If the listener were asked, it would take the keys and the form would get none.
    listener_.consume_keys = true;
    send(WM_HOTKEY, 7, MAKELPARAM(0, VK_F3));
    // The low word holds the modifiers, and MOD_KEYUP among them marks the release of the hot key.
    send(WM_HOTKEY, 7, MAKELPARAM(MOD_KEYUP, VK_F3));
    EXPECT_TRUE(listener_.keys.empty());
    ASSERT_EQ(form_.keys.size(), 2u);
    EXPECT_EQ(form_.keys[0].key, KeyCode::CallMake);
    EXPECT_TRUE(form_.keys[0].down);
    EXPECT_FALSE(form_.keys[1].down);
    EXPECT_TRUE(form_.keys[1].first);
}

TEST_F(WindowProc, OnlyPrintableCharactersArePassedOn) {
    // 32, the space, is the lowest code passed on: 8, 13 and 31 are dropped. 0x416 shows that
    // characters beyond ASCII go through as well.
    for (WPARAM c : {WPARAM{8}, WPARAM{13}, WPARAM{'a'}, WPARAM{0x416}, WPARAM{31}, WPARAM{32}})
        send(WM_CHAR, c, 1);
    EXPECT_EQ(form_.chars, (std::vector<std::u16string>{u"a", u"\u0416", u" "}));
}

TEST_F(WindowProc, HandedOverLinesArriveNewestFirstAndEmptyAsEmpty) {
    copy_text(u"run");
    // This marker stands for an empty command line and reaches the listener as an empty text.
    copy_text(u"%CommandLineEmpty%");
    copy_text(u"lockup");
    EXPECT_TRUE(listener_.lines.empty());  // delivered later, outside the sender's call
    // All three wait in the queue by now, so this one run shows their order: the last handed over
    // comes first.
    run_queued();
    EXPECT_EQ(listener_.lines, (std::vector<std::u16string>{u"lockup", u"", u"run"}));
}

TEST_F(WindowProc, CopyDataThatCannotBeATextIsRefused) {
    const char16_t text[] = u"lock";
    copy_data(0, text, 7);     // odd byte count
    copy_data(0, nullptr, 8);  // a count without data
    copy_data(1, text, 8);     // another kind of data
    send(WM_COPYDATA, 0, 0);   // no record at all
    // A good record after the four refused ones: 8 bytes are the 4 characters of "lock". It has to
    // be the one line delivered.
    copy_data(0, text, 8);
    run_queued();
    EXPECT_EQ(listener_.lines, (std::vector<std::u16string>{u"lock"}));
}

TEST_F(WindowProc, CloseAsksTheListener) {
    listener_.allow_close = false;
    // The result 0 says that the message was dealt with, and the refusal keeps the window from
    // being destroyed.
    EXPECT_EQ(send(WM_CLOSE), 0);
    EXPECT_EQ(listener_.close_queries, 1);
    EXPECT_TRUE(IsWindow(window()));
    listener_.allow_close = true;
    send(WM_CLOSE);
    EXPECT_EQ(listener_.close_queries, 2);
    EXPECT_FALSE(IsWindow(window()));
    // The quit message is already waiting, so run() returns at once with its exit code instead of
    // waiting for input.
    EXPECT_EQ(app_->run(), 0);  // the destroyed window posted WM_QUIT
}

TEST_F(WindowProc, ActivationClearsThePauseAndTellsTheListener) {
    // The pause is set before the window goes inactive, so the activation below has one to clear.
    app_->pause();
    send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_TRUE(app_->window_host().is_inactive());
    EXPECT_EQ(listener_.deactivations, 1);
    send(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_FALSE(app_->window_host().is_inactive());
    EXPECT_FALSE(app_->window_host().is_paused());
    EXPECT_EQ(listener_.activations, 1);
    send(WM_HELP);
    EXPECT_EQ(listener_.helps, 1);
}

TEST_F(WindowProc, InputEndsThePause) {
    const UINT messages[] = {WM_KEYDOWN, WM_KEYUP, WM_HOTKEY, WM_LBUTTONDOWN, WM_MOUSEMOVE};
    for (UINT message : messages) {
        // Set again in each round, because the message before has ended the pause.
        app_->pause();
        send(message);
        EXPECT_FALSE(app_->window_host().is_paused()) << message;
    }
}

TEST_F(WindowProc, TheEventsGoNowhereWithoutAListener) {
    app_->set_listener(nullptr);
    copy_text(u"run");
    run_queued();
    send(WM_SETTINGCHANGE, SETTINGCHANGE_RESET);
    send(WM_KEYDOWN, VK_F2);
    // With nobody to take the key first, it goes straight on to the form.
    EXPECT_EQ(form_.keys.size(), 1u);
    RecordingForm second;
    app_->show_form(&second, false, false);
    app_->close_form(&second, false);
    // Nobody can refuse the close, so the window is destroyed.
    send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(window()));
}

}  // namespace

namespace {

TEST_F(AppTest, ByDefaultAHandedOverLineBringsTheMinimisedWindowBack) {
    // The base class itself, with nothing overridden, so its default handling of a command line is
    // what runs.
    ApplicationListener plain;
    app_->set_listener(&plain);
    // A second window to hold the foreground, so that the check at the end shows the application
    // taking it back.
    const HWND other = CreateWindowExW(0, u"Edit", u"other", WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(other, 0u);
    app_->minimize();
    SetForegroundWindow(other);
    EXPECT_FALSE(window_is_mapped(window()));
    const std::u16string line = u"run";
    // Six bytes for the three characters of "run".
    COPYDATASTRUCT copy{0, 6, const_cast<char16_t*>(line.data())};
    send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    run_queued();
    EXPECT_TRUE(window_is_mapped(window()));
    EXPECT_EQ(GetForegroundWindow(), window());
    DestroyWindow(other);
}

}  // namespace
