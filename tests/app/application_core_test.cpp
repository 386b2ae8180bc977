#include <gtest/gtest.h>

#include "foundation/active.h"
#include "framework/app/application_core.h"
#include "platform/window/window.h"
#include "tests/support/temp_device.h"

namespace {

TEST(ApplicationCore, ThePlatformTestIgnoresLetterCase) {
    struct Case {
        std::u16string platform;
        bool smartphone;
    };
    const Case cases[] = {
        {u"SmartPhone", true}, {u"smartphone", true}, {u"SMARTPHONE", true},
        {u"PocketPC", false},  {u"", false},          {u"Smartphone 2003", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_smartphone_platform(c.platform), c.smartphone);
}

TEST(ApplicationCore, ThisDeviceIsATouchPhone) {
    TempDevice device;
    EXPECT_FALSE(is_smartphone());
}

TEST(ApplicationCore, OwnsTheSchedulerUnderTheClassName) {
    TempDevice device;
    ApplicationCore core(7, u"Brisavel");
    EXPECT_EQ(ApplicationCore::instance(), &core);
    EXPECT_EQ(core.instance_handle(), 7u);
    EXPECT_EQ(core.application_name(), u"Brisavel");
    EXPECT_EQ(core.window_class_name(), u"FacetorClass_Brisavel");
    EXPECT_EQ(CActiveScheduler::current(), &core.scheduler());
    // The class is read back from the window itself: "CActive" stands before the core's window
    // class name, which is "FacetorClass_" and the application's name.
    char16_t class_name[64] = {};
    GetClassNameW(core.scheduler().window(), class_name, 64);
    EXPECT_EQ(std::u16string(class_name), u"CActiveFacetorClass_Brisavel");
}

}  // namespace
