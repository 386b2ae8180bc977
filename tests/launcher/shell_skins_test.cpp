// Each shipped skin through the shell's own binding code: every form, the popup menu with its
// row templates and every icon kind build on it, so that a missing node fails here and not at a
// user's start.
#include "framework/elements/vlist_element.h"
#include "platform/utf8.h"
#include "tests/launcher/shell_fixture.h"

namespace {

constexpr const char16_t* ICON_KINDS[] = {u"link",    u"plus",   u"battery", u"phone",    u"sms",    u"email",
                                          u"setting", u"task",   u"contact", u"calendar", u"memory", u"activesync",
                                          u"profile", u"camera", u"ie",      u"clock"};

class ShippedSkinTest : public LauncherTest, public testing::WithParamInterface<const char16_t*> {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        unregister_standard_types();
        app_ = std::make_unique<Application>(u"Brisavel");
        const std::u16string skin = u"%app_path%/skins/bin/" + std::u16string(GetParam()) + u".skin";
        ASSERT_TRUE(properties_.load_skin(skin, phone_screen()));
        ASSERT_TRUE(properties_.load(u"%app_path%/english.lng"));
    }
    void TearDown() override {
        while (!app_->forms_empty())
            app_->close_form(app_->form_stack().back().form, false);
        app_.reset();
        register_standard_types();
        LauncherTest::TearDown();
    }
    std::unique_ptr<Application> app_;
};

TEST_P(ShippedSkinTest, EveryFormRowAndIconBuilds) {
    EXPECT_TRUE(FormMain::skin_binds(properties_));
    FormMain form(properties_);
    app_->show_form(&form, false, false);
    for (const char16_t* kind : ICON_KINDS)
        EXPECT_NE(create_icon(kind, properties_, {}, true), nullptr) << to_utf8(kind);
    // The menus make their rows from the row templates as they paint.
    RenderSurface surface;
    surface.recreate({480, 640});
    for (const char16_t* menu : {u"PlusMenu", u"ProfileMenu"}) {
        form.popup_menu().open(menu, u"", true);
        form.popup_menu().set_horizontal(0, 480);
        form.popup_menu().set_vertical(0, 640);
        form.popup_menu().make_dirty();
        form.popup_menu().paint_element(surface, {0, 0});
        EXPECT_FALSE(form.popup_menu().list->rows.empty());
        form.popup_menu().cancel();
    }
    form.set_lock(true);
    form.set_lock(false);
    app_->close_form(&form, false);
}

INSTANTIATE_TEST_SUITE_P(Skins, ShippedSkinTest, testing::Values(u"default", u"night"));

}  // namespace
