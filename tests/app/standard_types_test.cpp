#include <gtest/gtest.h>

#include "framework/app/application.h"
#include "framework/app/standard_types.h"
#include "framework/skin/element.h"
#include "framework/skin/skin_errors.h"
#include "tests/support/temp_device.h"

namespace {

TEST(StandardTypes, LiveInTheFactoryWhileTheApplicationDoes) {
    TempDevice device;
    EXPECT_TRUE(set_standard_creator(u"text", creator_of<Element>()));
    EXPECT_FALSE(set_standard_creator(u"icon", creator_of<Element>()));  // not a standard type
    {
        Application app(u"TypesTest");
        EXPECT_TRUE(is_type_registered(u"node"));
        EXPECT_TRUE(is_type_registered(u"text"));
        EXPECT_FALSE(is_type_registered(u"button"));  // no creator handed in
        EXPECT_NE(create_element(u"node"), nullptr);
    }
    EXPECT_FALSE(is_type_registered(u"node"));
    EXPECT_FALSE(is_type_registered(u"text"));
    set_standard_creator(u"text", nullptr);
}

TEST(StandardTypes, AKeywordTakenAlreadyFailsTheStartAndLeavesTheFactoryAsItWas) {
    TempDevice device;
    EXPECT_TRUE(set_standard_creator(u"text", creator_of<Element>()));
    // Taking the keyword by hand makes the application's own registration of it collide.
    register_type(u"text", creator_of<Element>());
    EXPECT_THROW(Application(u"TypesTest"), tavrin::NodeAlreadyRegistered);
    EXPECT_FALSE(is_type_registered(u"node"));
    EXPECT_TRUE(is_type_registered(u"text"));  // the one registered before stays
    EXPECT_EQ(Application::instance(), nullptr);
    // The failed start left this registration alone, so the test has to remove it.
    unregister_type(u"text");
    set_standard_creator(u"text", nullptr);
}

}  // namespace
