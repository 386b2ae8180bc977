// The program, setting and contact icons find their picture and name at their first paint, and
// every icon destroys exactly the icon handles it owns.
#include <cstdio>

#include "framework/elements/image_element.h"
#include "launcher/icon_element.h"
#include "launcher/launching_icons.h"
#include "platform/icons/icons.h"
#include "platform/window/window.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/skin/skin_fixture.h"

namespace {

// Paints icons into a memory surface and checks which icon handle, picture and caption they end up
// with. Icons resolve what they show while painting, so a test fills an AppletInfo, makes the
// icon, paints it and then looks at it. Ownership is checked in two ways: is_icon probes a single
// handle, and icon_object_count compares totals. Clicking an icon whose target cannot start drives
// the failure path, which swaps the shown icon.
constexpr char16_t PROGRAMS[] = u"\\Windows\\Start Menu\\Programs\\";

class FirstPaintTest : public LauncherTest {
protected:
    void paint(AppletIcon& icon) {
        icon.set_horizontal(0, 120);
        icon.set_vertical(0, 160);
        RenderSurface surface(Point{120, 160});
        icon.paint_element(surface, {0, 0});
    }
    // Reading the pixels serves as a liveness test: it fails for a destroyed handle, which a null
    // check would not notice.
    static bool is_icon(HICON icon) {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        return icon_argb(icon, width, height, pixels);
    }
    // The cast is to a reference, so an icon of another class throws std::bad_cast instead of
    // giving null.
    static HICON shown(AppletIcon& icon) { return dynamic_cast<HandleIcon&>(icon).icon_node()->icon(); }
    ImageElement& image(AppletIcon& icon, std::u16string_view id) {
        return dynamic_cast<ImageElement&>(*icon.find_child(id));
    }
    // Adds a contact with the console and answers its id.
    int add_contact(const std::string& arguments) {
        const std::string command = std::string("'") + ORV_DEVICECTL + "' contact add " + arguments;
        FILE* out = popen(command.c_str(), "r");
        int id = 0;
        // A console that does not start or prints no number gives id 0, which the calling test
        // rejects with ASSERT_GT.
        if (out == nullptr || std::fscanf(out, "%d", &id) != 1)
            id = 0;
        if (out != nullptr)
            pclose(out);
        return id;
    }
};

TEST_F(FirstPaintTest, AShortcutNamedIconShowsTheDefaultIconUnresolved) {
    AppletInfo info;
    info.shortcut_path = std::u16string(PROGRAMS) + u"icon.lnk";
    std::unique_ptr<AppletIcon> icon = make(u"link", info);
    // Capture starts before the paint, which writes the log. A friendly_name entry without
    // exe_path shows that the program was not looked up.
    LogCapture capture(device_);
    paint(*icon);
    const std::string log = capture.text();
    EXPECT_NE(log.find("link paint friendly_name icon"), std::string::npos);
    EXPECT_EQ(log.find("exe_path"), std::string::npos);
    EXPECT_TRUE(is_icon(shown(*icon)));
    EXPECT_EQ(icon->caption()->text, u"icon");
}

TEST_F(FirstPaintTest, AShortcutShowsItsProgramsIconAndItsName) {
    AppletInfo info;
    info.shortcut_path = std::u16string(PROGRAMS) + u"Browser.lnk";
    std::unique_ptr<AppletIcon> icon = make(u"link", info);
    paint(*icon);
    const HICON first = shown(*icon);
    EXPECT_TRUE(is_icon(first));
    EXPECT_EQ(icon->caption()->text, u"Browser");
    EXPECT_EQ(dynamic_cast<HandleIcon&>(*icon).info().target_path, u"\\windows\\iexplore.exe");
    paint(*icon);  // resolved once for good
    EXPECT_EQ(shown(*icon), first);
}

TEST_F(FirstPaintTest, IconsDestroyExactlyTheHandlesTheyOwn) {
    const std::size_t before = icon_object_count();
    {
        // The icons live in this inner block so that they are destroyed before the handles are
        // counted again.
        AppletInfo info;
        info.shortcut_path = std::u16string(PROGRAMS) + u"Browser.lnk";
        info.settings_key = u"no such parameters";
        std::unique_ptr<AppletIcon> link = make(u"link", info);
        paint(*link);
        const HICON own = shown(*link);
        ASSERT_TRUE(is_icon(own));
        // A failed launch: the program's icon goes, the default icon comes.
        AppletInfo gone;
        gone.shortcut_path = std::u16string(PROGRAMS) + u"Gone.lnk";
        std::unique_ptr<AppletIcon> failing = make(u"link", gone);
        paint(*failing);
        // The handle value is kept across the click: afterwards it must be dead while the icon
        // shows a live one.
        const HICON default_icon = shown(*failing);
        ASSERT_TRUE(is_icon(default_icon));
        failing->on_click(failing->button(), ButtonEvent{});
        EXPECT_FALSE(is_icon(default_icon));  // the one it showed is destroyed
        EXPECT_TRUE(is_icon(shown(*failing)));
        // A setting whose launch fails (no control panel) shows the services' default icon, which
        // stays theirs.
        std::filesystem::remove(device_.host_path(u"\\Windows\\ctlpnl.exe"));
        AppletInfo setting;
        setting.settings_key = u"cplmain.cpl";
        std::unique_ptr<AppletIcon> applet = make(u"setting", setting);
        paint(*applet);
        // Painting again must not leave a further handle behind; the final count would show it.
        paint(*applet);
        ASSERT_TRUE(is_icon(shown(*applet)));
        const HICON services_icon = services_->default_icon();
        ASSERT_TRUE(is_icon(services_icon));
        applet->on_click(applet->button(), ButtonEvent{});
        EXPECT_EQ(shown(*applet), services_icon);
        // Destroying the icon must leave the shared handle alive, or the services would go on
        // handing out a dead one.
        applet.reset();
        EXPECT_TRUE(is_icon(services_icon));
    }
    EXPECT_EQ(icon_object_count(), before);
}

TEST_F(FirstPaintTest, ASettingKeyWithoutACommaShowsTheDefaultIcon) {
    AppletInfo info;
    // Keys elsewhere have a comma and a number after the file, as in cplmain.cpl,3. Without them
    // the icon still shows a live handle and keeps its given name.
    info.settings_key = u"cplmain.cpl";
    info.name = u"Sounds";
    std::unique_ptr<AppletIcon> icon = make(u"setting", info);
    paint(*icon);
    EXPECT_TRUE(is_icon(shown(*icon)));
    EXPECT_EQ(icon->caption()->text, u"Sounds");
}

TEST_F(FirstPaintTest, ContactsShowPhotoFrameOrFallback) {
    const int named = add_contact("--first Ann --last Lee");
    // With a number but no name, this contact gets the bad picture and an empty caption although
    // it exists.
    const int nameless = add_contact("--mobile 5550100");
    ASSERT_GT(named, 0);
    ASSERT_GT(nameless, 0);
    const struct {
        const char* name;
        int id;
        std::u16string_view picture;  // the node whose picture "image" ends with
        std::u16string caption;
    } cases[] = {
        {"a contact without a photo", named, u"image", u"Ann Lee"},
        {"a contact without a name", nameless, u"bad", u""},
        {"a contact no longer there", 999999, u"bad", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppletInfo info;
        info.contact.id = c.id;
        std::unique_ptr<AppletIcon> icon = make(u"contact", info);
        // Copied before the paint, which may change the picture of the image node. The bad node
        // lends its picture and stays hidden itself.
        const Picture expected = image(*icon, c.picture).src;
        paint(*icon);
        EXPECT_TRUE(image(*icon, u"image").src == expected);
        EXPECT_FALSE(image(*icon, u"bad").visible);
        EXPECT_EQ(icon->caption()->text, c.caption);
    }
}

}  // namespace
