// Edit and labelled-edit elements with the application's native edit box, headless: the test
// skin's "EditForm" under a running Application, typed into through the box's messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/registry.h"
#include "framework/app/application.h"
#include "framework/app/game_base.h"
#include "framework/elements/button_element.h"
#include "framework/elements/edit_element.h"
#include "framework/elements/label_edit_element.h"
#include "framework/elements/standard_elements.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"
#include "framework/skin/skin_errors.h"
#include "platform/window/shell.h"
#include "platform/window/window.h"
#include "tests/elements/gallery_fixture.h"

namespace {

// The key under which the panel test finds the SIPPreference value after a box has closed.
constexpr char16_t ORVANE_KEY[] = u"HKEY_CURRENT_USER\\Software\\Orvane";

// Records the element's text at the moment of each notification, so a test can check how many
// came, in what order, and that the element already held the new text.
class Changes : public EditListener {
public:
    void on_text_changed(EditElement* edit) override { texts.push_back(edit->text); }
    std::vector<std::u16string> texts;
};

// The form under a running application, which registers the standard types itself.
class EditFormTest : public GalleryFixture {
protected:
    void SetUp() override {
        GalleryFixture::SetUp();
        // The base SetUp has just registered the types; they are taken out again so that the
        // application's own registration starts from none.
        unregister_standard_types();
        start_application();
    }
    void TearDown() override {
        // The form goes while the application still lives, because a focused edit has to give up
        // its focus and box there. The base TearDown then calls destroy a second time, on the
        // emptied form.
        form.destroy();
        app.reset();
        GalleryFixture::TearDown();
    }
    // Also serves as the restart within a test. The application must exist before the form loads,
    // since it supplies the element types, and the layout gives the elements the positions that
    // tap reads.
    void start_application() {
        app = std::make_unique<Application>(u"EditTest");
        ASSERT_TRUE(form.reload(properties, u"EditForm"));
        layout();
    }
    EditElement& name_edit() { return *get<LabelEditElement>(u"name").edit_element; }
    EditElement& notes() { return get<EditElement>(u"notes"); }
    // Presses and releases two pixels inside the element's top left corner. The events enter
    // through the form, so its own dispatch has to find the element; the layout must have run
    // before.
    void tap(const Element& e) {
        PointerEvent press{};
        press.x = e.x + 2;
        press.y = e.y + 2;
        press.down = true;
        form.mouse_button(press);
        PointerEvent release = press;
        release.down = false;
        form.mouse_button(release);
    }
    // Asked afresh on each use, because the window can be destroyed and made anew between two
    // steps; 0 while no box is open.
    HWND box() { return app->window_host().edit_window(); }
    // SendMessageW returns after the box has handled the character, so a test can check the
    // element's text on the next line without running a message loop.
    void type(char16_t c) { SendMessageW(box(), WM_CHAR, c, 1); }
    void key(UINT vk) { SendMessageW(box(), WM_KEYDOWN, vk, 1); }
    std::u16string box_text() {
        // The extra place is for the terminating null, which GetWindowTextW counts in its buffer
        // size but not in its result: "preset" takes a buffer of 7 and is cut back to 6.
        std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(box()) + 1), u'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(box(), text.data(), static_cast<int>(text.size()))));
        return text;
    }
    DWORD caret() {
        DWORD start = 0, end = 0;
        SendMessageW(box(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // The end of the selection, which is the caret's position as long as nothing is selected.
        return end;
    }
    // An edit control takes this style at creation and cannot change it later, so it tells which
    // kind of box was made.
    bool box_is_multiline() { return (static_cast<DWORD>(GetWindowLongW(box(), GWL_STYLE)) & ES_MULTILINE) != 0; }
    bool panel_up() {
        SIPINFO sip{};
        // The size must be filled in before the call. A failed query counts as the panel being
        // down.
        sip.cbSize = sizeof sip;
        return SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0) && (sip.fdwFlags & SIPF_ON) != 0;
    }

    std::unique_ptr<Application> app;
};

TEST_F(EditFormTest, ATapOpensTheBoxOverTheEditOnceWithItsTextAndCaretAtTheEnd) {
    EditElement& edit = *get<LabelEditElement>(u"plain").edit_element;
    EXPECT_EQ(box(), 0u);
    tap(edit);
    ASSERT_EQ(app->focused_edit(), &edit);
    ASSERT_NE(box(), 0u);
    char16_t class_name[16]{};
    GetClassNameW(box(), class_name, 16);
    EXPECT_EQ(std::u16string(class_name), u"Edit");
    EXPECT_FALSE(box_is_multiline());
    RECT r{};
    GetWindowRect(box(), &r);
    POINT top_left{r.left, r.top};
    // GetWindowRect answers in screen coordinates while the element's are those of the main
    // window's client area, so the corner is converted before comparing.
    ScreenToClient(app->window_host().main_window(), &top_left);
    EXPECT_EQ(top_left.x, edit.x);
    EXPECT_EQ(top_left.y, edit.y);
    EXPECT_EQ(r.right - r.left, edit.width);
    EXPECT_EQ(r.bottom - r.top, edit.height);
    EXPECT_EQ(box_text(), u"preset");
    EXPECT_EQ(caret(), 6u);
    EXPECT_EQ(GetFocus(), box());
    // Again while focused: the same box, the caret left where the user put it.
    const HWND first = box();
    // Moves the caret away from the end, so that a second tap that reopened or refilled the box
    // would show as 6 instead of 2.
    SendMessageW(box(), EM_SETSEL, 2, 2);
    tap(edit);
    EXPECT_EQ(box(), first);
    EXPECT_EQ(caret(), 2u);
}

TEST_F(EditFormTest, TypingReachesTheElementAndTogglesPlaceholderAndClear) {
    auto& label = get<LabelEditElement>(u"name");
    Changes changes;
    label.text_listener = &changes;
    ASSERT_NE(label.clear_button, nullptr);
    EXPECT_EQ(label.placeholder->text, u"Name");
    EXPECT_TRUE(label.placeholder->visible);
    EXPECT_FALSE(label.clear_button->visible);
    tap(name_edit());
    type(u'h');
    type(u'i');
    EXPECT_EQ(name_edit().text, u"hi");
    EXPECT_EQ(changes.texts, (std::vector<std::u16string>{u"h", u"hi"}));
    EXPECT_FALSE(label.placeholder->visible);
    EXPECT_TRUE(label.clear_button->visible);
    // The same text again tells nobody.
    name_edit().set_text(u"hi");
    EXPECT_EQ(changes.texts.size(), 2u);
    // "clear" empties the edit and the box, and the placeholder returns.
    label.on_click(label.clear_button, ButtonEvent{});
    EXPECT_EQ(name_edit().text, u"");
    EXPECT_EQ(box_text(), u"");
    EXPECT_TRUE(label.placeholder->visible);
    EXPECT_FALSE(label.clear_button->visible);
    EXPECT_EQ(changes.texts.back(), u"");
}

TEST_F(EditFormTest, AWrappedEditHoldsLineBreaksAsCarriageReturnLineFeed) {
    notes().set_text(u"one\ntwo\nthree");
    tap(notes());
    EXPECT_TRUE(box_is_multiline());
    EXPECT_EQ(box_text(), u"one\r\ntwo\r\nthree");
    // After the whole text as the box holds it, not two characters early.
    EXPECT_EQ(caret(), 15u);
    // Enter arrives as a lone carriage return: the box stores it as two characters, the element as
    // one line feed.
    type(u'\r');
    type(u'x');
    EXPECT_EQ(box_text(), u"one\r\ntwo\r\nthree\r\nx");
    EXPECT_EQ(notes().text, u"one\ntwo\nthree\nx");
}

TEST_F(EditFormTest, EnterBreaksNoLineInASingleLineBox) {
    tap(name_edit());
    type(u'a');
    type(u'\r');
    type(u'b');
    EXPECT_EQ(name_edit().text, u"ab");
}

TEST_F(EditFormTest, MovingTheFocusToAnEditOfTheOtherKindMakesTheBoxAnew) {
    tap(name_edit());
    EXPECT_FALSE(box_is_multiline());
    tap(notes());
    ASSERT_EQ(app->focused_edit(), &notes());
    ASSERT_NE(box(), 0u);
    EXPECT_TRUE(box_is_multiline());
    type(u'n');
    EXPECT_EQ(notes().text, u"n");
    // The first edit keeps its empty text: the character typed after the move went to the newly
    // focused edit alone.
    EXPECT_EQ(name_edit().text, u"");
    tap(name_edit());
    EXPECT_FALSE(box_is_multiline());
    EXPECT_EQ(box_text(), u"");
    EXPECT_EQ(GetFocus(), box());
}

TEST_F(EditFormTest, HidingTheFocusedEditEndsEditingAndHidingAnotherChangesNothing) {
    tap(notes());
    // This edit is not the focused one, so the box over the notes must survive.
    get<LabelEditElement>(u"plain").set_visible(false);
    EXPECT_EQ(app->focused_edit(), &notes());
    EXPECT_NE(box(), 0u);
    notes().set_visible(false);
    EXPECT_EQ(app->focused_edit(), nullptr);
    EXPECT_EQ(box(), 0u);
    EXPECT_EQ(GetFocus(), app->window_host().main_window());
}

TEST_F(EditFormTest, CharactersReachingAnUnfocusedEditAreSwallowed) {
    Changes changes;
    notes().edit_listener = &changes;
    // True means the character counts as handled, although neither the text changes nor the
    // listener hears of it.
    EXPECT_TRUE(notes().char_event(u"x"));
    EXPECT_TRUE(changes.texts.empty());
    EXPECT_EQ(notes().text, u"");
}

TEST_F(EditFormTest, DestroyingTheFocusedEditTakesTheBoxAway) {
    tap(notes());
    form.destroy();
    EXPECT_EQ(app->focused_edit(), nullptr);
    EXPECT_EQ(box(), 0u);
}

TEST_F(EditFormTest, ThePanelStateIsRememberedWhenTheBoxCloses) {
    tap(notes());
    EXPECT_FALSE(panel_up()) << "no preference yet";
    SHSipPreference(app->window_host().main_window(), SIP_UP);
    notes().set_visible(false);
    // A start value that is neither 0 nor 1, so a read that left it untouched could not pass for a
    // stored state.
    DWORD stored = 7;
    ASSERT_TRUE(registry_get_dword(ORVANE_KEY, u"SIPPreference", stored));
    EXPECT_EQ(stored, 1u);
    EXPECT_FALSE(panel_up()) << "closing lowers it";
    notes().set_visible(true);
    // The stored 1 raises the panel as the new box opens, with no call from the test.
    tap(notes());
    EXPECT_TRUE(panel_up());
    // Lowered by the user this time: 0, and the next box keeps it down, also after a restart.
    SHSipPreference(app->window_host().main_window(), SIP_DOWN);
    notes().set_visible(false);
    ASSERT_TRUE(registry_get_dword(ORVANE_KEY, u"SIPPreference", stored));
    EXPECT_EQ(stored, 0u);
    // The same order as in TearDown. The temporary device belongs to the fixture and outlives the
    // application, so the stored 0 is still there for the next one.
    form.destroy();
    app.reset();
    start_application();
    tap(notes());
    EXPECT_FALSE(panel_up());
}

TEST_F(EditFormTest, LosingTheFocusInFullScreenBringsTheDisplayBackAndRepaints) {
    app->set_fullscreen(0);
    GameBase& host = app->window_host();
    ASSERT_NE(host.current_display(), nullptr);
    tap(notes());
    // The current display is gone as long as the box is open, and returns when the edit loses the
    // focus.
    EXPECT_EQ(host.current_display(), nullptr);
    RenderSurface target{Point{480, 640}};
    // Painting once uses up the redraw requests made so far, so the one found at the end can come
    // only from hiding the edit.
    app->render(target);
    ASSERT_FALSE(app->needs_redraw(false));
    notes().set_visible(false);
    EXPECT_NE(host.current_display(), nullptr);
    EXPECT_TRUE(app->needs_redraw(false));
}

TEST_F(EditFormTest, PanelKeysTypeIntoTheBox) {
    tap(notes());
    SHSipPreference(app->window_host().main_window(), SIP_UP);
    const HWND panel = FindWindowW(u"SipPanel", nullptr);
    ASSERT_NE(panel, 0u);
    // Keys of the 480 x 192 panel: five rows, ten units a row.
    const auto key = [&](int unit, int row) {
        // Aims five pixels inside the key's corner. A row is 38.4 pixels high, so the product is
        // taken before the division: key(5, 2) lands at x 245, y 76 + 5 = 81.
        SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(48 * unit + 5, 192 * row / 5 + 5));
        SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(48 * unit + 5, 192 * row / 5 + 5));
    };
    key(5, 2);  // h
    key(7, 1);  // i
    key(9, 3);  // Enter
    key(0, 0);  // 1
    key(7, 3);  // ,
    // Takes back the comma, which is why the expected text has the space straight after the 1.
    key(9, 2);  // Backspace
    key(0, 4);  // space
    // The quit message is delivered after the other posted messages, so the loop first works
    // through what the key taps left in the queue and then returns.
    PostQuitMessage(0);
    app->window_host().run_loop();
    EXPECT_EQ(notes().text, u"hi\n1 ");
    EXPECT_EQ(GetFocus(), box());
}

TEST_F(EditFormTest, WrongPartsOfALabelledEdit) {
    // Stands alone outside the form, and the same object is loaded again after each failed
    // attempt.
    LabelEditElement label;
    for (const char16_t* node : {u"EditWrongEdit", u"EditWrongText"}) {
        try {
            label.reload(properties, node);
            ADD_FAILURE() << "loaded";
        } catch (const tavrin::NodeNotFound& e) {
            EXPECT_EQ(e.parent_id, node);
            // The node is turned into a string for the comparison, as two char16_t pointers would
            // compare by address.
            EXPECT_EQ(e.child_id, node == std::u16string(u"EditWrongEdit") ? u"#edit" : u"#text");
        }
    }
    // Unlike the edit and the text, a wrong clear part does not stop the load: the label comes up
    // without a clear button.
    ASSERT_TRUE(label.reload(properties, u"EditWrongClear"));
    EXPECT_EQ(label.clear_button, nullptr);
    ASSERT_NE(label.edit_element, nullptr);
    EXPECT_TRUE(label.placeholder->visible);
    // The form does not own this label, so destroying the form would not reach its children.
    label.delete_children();
}

}  // namespace
