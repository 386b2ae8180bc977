#include <gtest/gtest.h>

#include "framework/app/application.h"
#include "framework/app/game_base.h"
#include "mutex_probe.h"
#include "platform/window/window.h"
#include "tests/support/temp_device.h"

namespace {

TEST(StartWithoutWindow, ReleasesTheHandOverMutexAndEnds) {
    TempDevice device;
    // Another class of that name makes the registration fail.
    WNDCLASSW taken{};
    taken.lpfnWndProc = &DefWindowProcW;
    taken.lpszClassName = u"FacetorClass_Broken";
    ASSERT_NE(RegisterClassW(&taken), 0);
    ASSERT_FALSE(Application::show_running_instance_open_bracket(u"run", u"Broken"));
    ASSERT_FALSE(mutex_free_for_others(u"FacetorClass_Broken"));
    {
        Application app(u"Broken");
        EXPECT_EQ(app.window_host().main_window(), 0u);
        EXPECT_TRUE(mutex_free_for_others(u"FacetorClass_Broken"));  // later starts are not kept waiting
        EXPECT_EQ(app.run(), 0);  // and this start ends instead of waiting for messages
    }
    UnregisterClassW(u"FacetorClass_Broken", 0);
}

}  // namespace
