// The settings catalog is whole after single applets were looked up before it was built: a
// setting icon's paint, a tap on the battery, memory or clock icon enter one applet each first.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/conversions.h"
#include "tests/services/services_fixture.h"

namespace {

class SettingsCatalogOnce : public ServicesTest {
protected:
    // Every applet of cplmain.cpl and the profile row, as a build on an untouched catalog gives.
    void expect_whole() {
        const auto& settings = services().settings();
        for (int i = 0; i <= 16; ++i) {
            std::u16string key = u"cplmain.cpl,";
            append_int(key, i);
            EXPECT_EQ(settings.count(key), 1u) << i;
        }
        EXPECT_EQ(settings.count(u"netcpl.cpl,0"), 1u);
        ASSERT_EQ(settings.count(u"AppletProfile"), 1u);
        EXPECT_EQ(settings.at(u"AppletProfile").type, u"profile");
    }
};

struct EarlyLookUp {
    const char* name;
    std::function<void(ShellServices&)> look_up;
};

TEST_F(SettingsCatalogOnce, EarlierLookUpsLeaveTheBuildWhole) {
    const EarlyLookUp cases[] = {
        {"a setting icon's applet",
         [](ShellServices& s) {
             HICON icon = 0;
             s.get_setting(u"cplmain.cpl,7", icon);
         }},
        {"the battery's applet",
         [](ShellServices& s) {
             std::u16string key;
             s.power_settings_key(key);
         }},
        {"the memory and clock applets",
         [](ShellServices& s) {
             std::u16string key;
             s.memory_settings_key(key);
             s.clock_settings_key(key);
         }},
    };
    for (const EarlyLookUp& c : cases) {
        SCOPED_TRACE(c.name);
        services_.reset();
        c.look_up(services());
        ASSERT_FALSE(services().settings().empty());
        services().build_settings_catalog();
        expect_whole();
    }
}

}  // namespace
