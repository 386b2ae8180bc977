// A contact photo fitted into the skin's frame: transparent corners, the drawn rim, and the
// scaled photo (marked as drawn) where the frame lets it through.
#include "launcher/contact_photo.h"
#include "framework/elements/image_element.h"
#include "framework/graphics/pixel_ops.h"
#include "platform/gdi/display_kit.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

class ContactPhotoTest : public LauncherTest {
protected:
    ContactPhotoTest() : LauncherTest(TempDevice::Source::Empty) {}
};

TEST_F(ContactPhotoTest, TheFrameDecidesWhatOfThePhotoShows) {
    std::unique_ptr<AppletIcon> icon = make(u"contact");
    const Picture frame = dynamic_cast<ImageElement&>(*icon->find_child(u"image")).src;
    const Point size = frame.p3 - frame.p0;
    ASSERT_GT(size.x, 2);
    ASSERT_GT(size.y, 2);
    constexpr std::uint16_t PHOTO = pixel_565(64, 128, 192) & ~DRAWN_BIT;
    std::unique_ptr<Surface565> bitmap(create_memory_surface(3, 5));  // scaled to the frame's size
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap->row(y)[x] = PHOTO;
    const Picture composed = compose_contact_photo(frame, picture_from_surface(std::move(bitmap)));
    const Surface565* out = composed.bitmap.surface();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ((Point{out->width, out->height}), size);
    const int last_x = size.x - 1, last_y = size.y - 1, mid_x = size.x / 2, mid_y = size.y / 2;
    EXPECT_EQ(out->row(0)[0], KEY_565);
    EXPECT_EQ(out->row(last_y)[last_x], KEY_565);
    // The rim, drawn as it is (unmarked: its art is translucent).
    constexpr std::uint16_t RIM = pixel_565(255, 255, 0) & ~DRAWN_BIT;
    EXPECT_EQ(out->row(0)[mid_x], RIM);
    EXPECT_EQ(out->row(mid_y)[0], RIM);
    EXPECT_EQ(out->row(mid_y)[mid_x], PHOTO | DRAWN_BIT);  // the photo through the frame
}

}  // namespace
