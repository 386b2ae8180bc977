// The applications and settings catalogs over the built device and test control-panel modules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/directory_walker.h"
#include "foundation/paths.h"
#include "platform/icons/icons.h"
#include "platform/kernel.h"
#include "tests/services/services_fixture.h"

namespace {

const std::u16string PROGRAMS = u"\\Windows\\Start Menu\\Programs\\";

class CatalogsTest : public ServicesTest {
protected:
    // Puts a test module into \Windows with an icon for each of its two applets.
    void install_test_module(const std::string& name) {
        const std::filesystem::path windows = device_.host_path(u"\\Windows");
        std::filesystem::copy_file(std::filesystem::path(ORV_TEST_MODULE_DIR) / (name + ".cpl"),
                                   windows / (name + ".cpl"));
        for (const char* resource : {".100.png", ".101.png"})
            std::filesystem::copy_file(windows / "cplmain.cpl.100.png", windows / (name + ".cpl" + resource));
    }

    static int inquiries(const char16_t* module_name) {
        const HMODULE module = GetModuleHandleW(module_name);
        const FARPROC address = module ? GetProcAddress(module, "orv_test_inquiries") : nullptr;
        int (*count)() = nullptr;
        std::memcpy(&count, &address, sizeof count);
        return count ? count() : -1;
    }

    std::vector<std::u16string> settings_keys() {
        std::vector<std::u16string> keys;
        for (const auto& [key, entry] : services().settings())
            keys.push_back(key);
        return keys;
    }
};

TEST_F(CatalogsTest, ApplicationsHoldEveryShortcutButThePhoneAndTheFixedApplets) {
    ASSERT_TRUE(device_.write_file(PROGRAMS + u"icon.lnk", "22#\\Windows\\camera.exe"));
    ASSERT_TRUE(device_.write_file(PROGRAMS + u"Tools\\Snap.lnk", "22#\\Windows\\camera.exe"));
    services().build_applications_catalog();
    const auto& apps = services().applications();

    for (const char16_t* name : {u"Messaging", u"Parlet", u"Calendar", u"Tasks", u"ActiveSync"}) {
        const std::u16string path = PROGRAMS + name + u".lnk";
        ASSERT_EQ(apps.count(path), 1u) << std::string(path.begin(), path.end());
        EXPECT_EQ(apps.at(path).type, u"link");
        EXPECT_EQ(apps.at(path).name, name);
        EXPECT_NE(services().cached_icon(path), 0u);
    }
    EXPECT_EQ(apps.at(PROGRAMS + u"Tools\\Mail.lnk").target_path, u"\\windows\\pmail.exe");
    EXPECT_EQ(apps.at(PROGRAMS + u"Calendar.lnk").target_path, u"\\windows\\poutlook.exe");
    EXPECT_EQ(services().shortcut_command(PROGRAMS + u"Calendar.lnk"), u"calendar");
    EXPECT_EQ(services().shortcut_command(PROGRAMS + u"Tasks.lnk"), u"tasks");
    // No entry of its own for the dialler, none for a shortcut named "icon".
    EXPECT_EQ(apps.count(PROGRAMS + u"Phone.lnk"), 0u);
    EXPECT_EQ(apps.count(PROGRAMS + u"icon.lnk"), 0u);
    EXPECT_EQ(apps.at(u"AppletPhone").type, u"phone");
    EXPECT_EQ(apps.at(u"AppletSms").name, u"Sms");
    EXPECT_EQ(apps.at(u"AppletEmail").name, u"Email");
    EXPECT_EQ(apps.at(u"AppletIE").shortcut_path, PROGRAMS + u"Browser.lnk");

    // Two shortcuts to the camera: the one collected later stands.
    FileCollector collected;
    walk_directory(collected, expand_path(u"%start_menu%"), u"*.lnk", u"*", true);
    std::u16string last_camera;
    for (const std::u16string& path : collected.files)
        if (base_name(path) != u"icon" && services().shortcut_target(path) == u"\\windows\\camera.exe")
            last_camera = path;
    ASSERT_EQ(apps.count(u"AppletCamera"), 1u);
    EXPECT_EQ(apps.at(u"AppletCamera").type, u"camera");
    EXPECT_EQ(apps.at(u"AppletCamera").shortcut_path, last_camera);
    EXPECT_EQ(apps.at(u"AppletCamera").name, base_name(last_camera));
    EXPECT_EQ(apps.count(PROGRAMS + u"Camera.lnk"), 0u);

    // A second build asks no shortcut for its icon again.
    const std::size_t icons = icon_object_count();
    services().build_applications_catalog();
    EXPECT_EQ(icon_object_count(), icons);
}

TEST_F(CatalogsTest, SettingsHoldEveryAppletWithAnIconAndAreBuiltOnce) {
    for (const char* name : {"plain", "noicon", "refuse", "noentry", "fulltext"})
        install_test_module(name);
    services().build_settings_catalog();
    services().build_settings_catalog();
    const auto& settings = services().settings();

    for (int i = 0; i <= 16; ++i) {
        std::u16string key = u"cplmain.cpl,";
        append_int(key, i);
        ASSERT_EQ(settings.count(key), 1u) << i;
        EXPECT_EQ(settings.at(key).type, u"setting");
        EXPECT_EQ(settings.at(key).settings_key, key);
        EXPECT_NE(services().cached_icon(key), 0u);
    }
    EXPECT_EQ(settings.at(u"cplmain.cpl,3").name, u"Power");
    EXPECT_EQ(settings.at(u"netcpl.cpl,0").name, u"Connections");
    EXPECT_EQ(settings.at(u"AppletProfile").type, u"profile");
    EXPECT_EQ(settings.at(u"AppletProfile").name, u"Profile");
    EXPECT_EQ(inquiries(u"plain.cpl"), 2);
    // The applet without an icon, and the modules that refuse or lack the entry point, give none.
    EXPECT_EQ(settings.count(u"noicon.cpl,0"), 0u);
    EXPECT_EQ(settings.count(u"noicon.cpl,1"), 1u);
    HICON icon = 0;
    EXPECT_TRUE(services().get_setting(u"noicon.cpl,0", icon).settings_key.empty());
    for (const std::u16string& key : settings_keys())
        EXPECT_TRUE(key.rfind(u"refuse.cpl", 0) != 0 && key.rfind(u"noentry.cpl", 0) != 0);
    // Names and infos that fill their fields are read to their ends, no further.
    EXPECT_EQ(settings.at(u"fulltext.cpl,0").name, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
}

TEST_F(CatalogsTest, ModulesAreReleasedOnceAtExit) {
    install_test_module("plain");
    const HMODULE own = LoadLibraryW(u"plain.cpl");
    ASSERT_NE(own, 0u);
    services().build_settings_catalog();
    HICON icon = 0;
    EXPECT_FALSE(services().get_setting(u"plain.cpl,1", icon).settings_key.empty());
    services_.reset();
    // The services' reference is gone and this one is left.
    EXPECT_EQ(GetModuleHandleW(u"plain.cpl"), own);
    EXPECT_TRUE(FreeLibrary(own));
    EXPECT_EQ(GetModuleHandleW(u"plain.cpl"), 0u);
}

struct SettingCase {
    const char16_t* key;
    const char16_t* answer;  // settings key of the answer; empty for none
    bool loads;              // whether the module is loaded to answer
};

class GetSetting : public CatalogsTest, public testing::WithParamInterface<SettingCase> {};

// Asked before the catalog was built: a good key loads its module and enters only its applet;
// an index outside the module's count answers empty; any other key answers empty and loads
// nothing.
TEST_P(GetSetting, AnswersOnlyAppletsOfBareModuleNames) {
    const SettingCase& c = GetParam();
    HICON icon = 0;
    const AppletInfo info = services().get_setting(c.key, icon);
    EXPECT_EQ(info.settings_key, c.answer);
    if (*c.answer) {
        EXPECT_NE(icon, 0u);
        EXPECT_EQ(services().cached_icon(c.answer), icon);
        ASSERT_EQ(settings_keys(), std::vector<std::u16string>{c.answer});
        EXPECT_EQ(info.type, u"setting");
        // Asked again, the catalog answers.
        HICON again = 0;
        EXPECT_EQ(services().get_setting(c.answer, again).settings_key, c.answer);
        EXPECT_EQ(again, icon);
    } else {
        EXPECT_TRUE(settings_keys().empty());
        EXPECT_EQ(GetModuleHandleW(u"cplmain.cpl") != 0, c.loads);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GetSetting,
    testing::Values(SettingCase{u"cplmain.cpl,16", u"cplmain.cpl,16", true},
                    SettingCase{u"CPLMAIN.CPL,3", u"cplmain.cpl,3", true}, SettingCase{u"cplmain.cpl,17", u"", true},
                    SettingCase{u"cplmain.cpl,-1", u"", true}, SettingCase{u"cplmain.cpl", u"", false},
                    SettingCase{u"cplmain.cpl,x", u"", false}, SettingCase{u"\\Windows\\cplmain.cpl,3", u"", false},
                    SettingCase{u"%windows%/cplmain.cpl,3", u"", false},
                    SettingCase{u"../Windows/cplmain.cpl,3", u"", false}, SettingCase{u"phone.dll,0", u"", false},
                    SettingCase{u".cpl,0", u"", false}));

TEST_F(CatalogsTest, LiveIconKeysFindTheirApplets) {
    std::u16string key = u"unchanged";
    EXPECT_TRUE(services().power_settings_key(key));
    EXPECT_EQ(key, u"cplmain.cpl,3");
    EXPECT_TRUE(services().memory_settings_key(key));
    EXPECT_EQ(key, u"cplmain.cpl,4");
    EXPECT_TRUE(services().clock_settings_key(key));
    EXPECT_EQ(key, u"cplmain.cpl,16");
}

TEST_F(CatalogsTest, LiveIconKeysWithoutTheModuleLeaveTheKey) {
    std::filesystem::remove(device_.host_path(u"\\Windows\\cplmain.cpl"));
    std::u16string key = u"unchanged";
    EXPECT_FALSE(services().memory_settings_key(key));
    EXPECT_FALSE(services().power_settings_key(key));
    EXPECT_EQ(key, u"unchanged");
}

}  // namespace
