// The gesture tutorial: its rows and their texts, rows made only when the list asks, a second
// show that only goes back to the first row, and the back button that ends the program.
#include <string>

#include "framework/elements/button_element.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"
#include "framework/skin/skin_errors.h"
#include "launcher/form_splash.h"
#include "platform/window/window.h"
#include "tests/launcher/forms_fixture.h"
#include "tests/launcher/shell_fixture.h"

namespace {

using SplashTest = FormsTest;

// A child that is missing or is not a text gives "(none)", so that a failed comparison tells it
// from a text that is empty.
std::u16string text_of(Element& row, std::u16string_view id) {
    auto* text = dynamic_cast<TextElement*>(row.find_child(id));
    return text != nullptr ? text->text : u"(none)";
}

TEST_F(SplashTest, RowsCarryTheirTranslatedTexts) {
    FormSplash splash(properties_);
    EXPECT_EQ(text_of(splash, u"title"), properties_.translate(u"GESTURE_TITLE"));
    struct Case {
        int index;
        std::u16string id, key;
    };
    // The first two rows have one node, "text"; the third has two, "text1" and "text2", and so
    // takes two cases.
    for (const Case& c : {Case{0, u"text", u"GESTURE_TEXT_0"}, Case{1, u"text", u"GESTURE_TEXT_1"},
                          Case{2, u"text1", u"GESTURE_TEXT_2_1"}, Case{2, u"text2", u"GESTURE_TEXT_2_2"}}) {
        std::unique_ptr<ListItemElement> row(splash.create_item(splash.list(), c.index));
        ASSERT_NE(row, nullptr);
        // Without this check a key with no translation could pass as one empty text equal to
        // another.
        EXPECT_FALSE(properties_.translate(c.key).empty());
        EXPECT_EQ(text_of(*row, c.id), properties_.translate(c.key)) << c.index;
    }
    // Rows run from 0 to 2; the index after the last gives null and does not throw.
    EXPECT_EQ(splash.create_item(splash.list(), 3), nullptr);
}

TEST_F(SplashTest, ShownTwiceStaysOneEntryAndGoesBackToTheFirstRow) {
    FormSplash splash(properties_);
    splash.show(true);
    // The list makes its rows during a frame, so one is needed after each show or scroll before
    // rows can be looked at.
    frame(splash);
    splash.list()->scroll_to(2);
    frame(splash);
    splash.show(true);
    EXPECT_EQ(stack_entries(&splash), 1);
    EXPECT_EQ(splash.list()->count, FormSplash::ROWS);
    frame(splash);
    ASSERT_FALSE(splash.list()->rows.empty());
    EXPECT_EQ(splash.list()->rows.front()->index, 0);
    splash.show(false);
    EXPECT_EQ(stack_entries(&splash), 0);
    splash.show(false);  // not shown: nothing happens
    EXPECT_EQ(stack_entries(&splash), 0);
}

TEST_F(SplashTest, BackEndsTheProgram) {
    FormSplash splash(properties_);
    splash.show(true);
    // The handler is called directly, without a pointer message or a running message loop; the
    // quit request then has to be waiting in this thread's queue.
    splash.on_click(splash.back_button(), ButtonEvent{});
    MSG message{};
    EXPECT_TRUE(PeekMessageW(&message, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// The shell's lacking test skin has the tutorial form but not its third row.
class SplashWithoutRowsTest : public ShellTest {};

TEST_F(SplashWithoutRowsTest, AMissingRowFailsOnlyWhenTheListMakesIt) {
    install(u"lacking.skin", u"\\skins\\bin\\lacking.skin");
    ASSERT_TRUE(properties_.load_skin(u"%app_path%/skins/bin/lacking.skin", phone_screen()));
    std::unique_ptr<FormSplash> splash;
    ASSERT_NO_THROW(splash = std::make_unique<FormSplash>(properties_));
    for (std::int32_t row : {0, 1})
        EXPECT_NO_THROW(splash->create_item(splash->list(), row)) << row;
    EXPECT_THROW(splash->create_item(splash->list(), 2), tavrin::NodeNotFoundInSkin);
}

}  // namespace
