// The "icon" element: the system's icon size, repaint requests, and painting over the surface
// within its clip without touching pixels the icon does not change.
#include "launcher/icon_element.h"
#include "platform/window.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/skin/skin_fixture.h"

namespace {

constexpr std::uint16_t GROUND = 0x1214;  // without the mark bit

class IconElementTest : public LauncherTest {
protected:
    IconElementTest() : LauncherTest(TempDevice::Source::Empty) {}
    static int count(const std::string& text, const std::string& line) {
        int n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }
    static void fill_ground(RenderSurface& surface) { surface.fill({0, 0}, surface.size(), SolidFillOp(GROUND)); }
    static bool all_ground(const RenderSurface& surface) {
        for (int y = 0; y < surface.size().y; ++y)
            for (int x = 0; x < surface.size().x; ++x)
                if (surface.target->row(y)[x] != GROUND)
                    return false;
        return true;
    }
};

TEST_F(IconElementTest, TakesTheSystemsIconSize) {
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 64);  // 32 pixels per 96 dpi on the 192-dpi device
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 64);
    IconElement icon;
    EXPECT_EQ(icon.design_size, (Point{64, 64}));
    EXPECT_FALSE(icon.has_icon());
}

TEST_F(IconElementTest, TheSameHandleTwiceAsksForOneRepaint) {
    IconElement icon;
    LogCapture capture(device_);
    icon.dirty = false;
    icon.set_hicon(7);
    EXPECT_TRUE(icon.is_dirty());
    icon.dirty = false;
    icon.set_hicon(7);
    EXPECT_FALSE(icon.is_dirty());
    EXPECT_TRUE(icon.has_icon());
    EXPECT_EQ(count(capture.text(), "make_dirty set_hicon\n"), 1);
}

TEST_F(IconElementTest, ANullHandleLeavesTheGroundUnmarked) {
    IconElement icon;
    const struct {
        const char* name;
        Point at;
        Point clip_min, clip_max;
    } cases[] = {
        {"inside", {10, 10}, {0, 0}, {100, 100}},
        {"partly outside the bitmap", {-30, 70}, {0, 0}, {100, 100}},
        {"partly outside the clip", {20, 20}, {40, 40}, {60, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSurface surface(Point{100, 100});
        fill_ground(surface);
        surface.set_clip(c.clip_min, c.clip_max);
        LogCapture capture(device_);
        icon.paint(surface, c.at);
        EXPECT_TRUE(all_ground(surface));
        EXPECT_EQ(count(capture.text(), "paint\n"), 1);
    }
}

TEST_F(IconElementTest, ASurfaceWithoutABitmapIsLeftAloneSilently) {
    IconElement icon;
    icon.set_hicon(7);
    RenderSurface empty;
    LogCapture capture(device_);
    icon.paint(empty, {0, 0});
    EXPECT_EQ(capture.text().find("paint"), std::string::npos);
}

}  // namespace
