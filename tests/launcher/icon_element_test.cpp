// The "icon" element: the system's icon size, repaint requests, and painting over the surface
// within its clip without touching pixels the icon does not change.
#include "launcher/icon_element.h"
#include "platform/icons/icons.h"
#include "platform/window/window.h"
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

TEST_F(IconElementTest, ChangedPixelsCarryTheMarkInsideTheClipOnly) {
    // An icon of its own size: opaque red in its left half, transparent in its right half.
    std::vector<std::uint32_t> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[static_cast<std::size_t>(y * 64 + x)] = x < 32 ? 0xFFFF0000u : 0x00000000u;
    const HICON handle = create_icon_argb(64, 64, pixels);
    ASSERT_NE(handle, 0u);
    IconElement icon;
    icon.set_hicon(handle);
    RenderSurface surface(Point{100, 100});
    fill_ground(surface);
    surface.set_clip({0, 0}, {50, 100});  // cuts the icon's red half at x 50
    icon.paint(surface, {30, 10});
    constexpr std::uint16_t RED = pixel_565(255, 0, 0) | DRAWN_BIT;
    const struct {
        int x, y;
        std::uint16_t value;
    } probes[] = {
        {30, 10, RED},    {49, 73, RED},     // red, inside the clip
        {50, 10, GROUND}, {61, 40, GROUND},  // red, beyond the clip
        {29, 10, GROUND}, {30, 9, GROUND},   // beside the icon
        {30, 74, GROUND},
    };
    for (const auto& p : probes)
        EXPECT_EQ(surface.target->row(p.y)[p.x], p.value) << p.x << ", " << p.y;
    // The transparent half changes nothing and marks nothing.
    surface.set_clip({0, 0}, {100, 100});
    fill_ground(surface);
    icon.paint(surface, {0, 0});
    EXPECT_EQ(surface.target->row(5)[40], GROUND);
    EXPECT_EQ(surface.target->row(5)[10], RED);
    // Near the bitmap's edge only pixels of the bitmap are read and written.
    icon.paint(surface, {80, -40});
    EXPECT_EQ(surface.target->row(0)[80], RED);
    EXPECT_EQ(surface.target->row(30)[99], GROUND);
    DestroyIcon(handle);
}

}  // namespace
