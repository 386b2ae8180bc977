// The contact card's head and the contact list's rows show a contact's photo cut to the skin's
// frame: the frame's size, transparent where the frame is, the photo where the frame lets it
// through.
#include <memory>
#include <string>

#include "framework/elements/image_element.h"
#include "framework/elements/vlist_element.h"
#include "framework/graphics/pixel_ops.h"
#include "launcher/form_contact.h"
#include "launcher/form_contacts_list.h"
#include "platform/gdi/display_kit.h"
#include "platform/phone/poom.h"
#include "services/shell_services.h"
#include "tests/launcher/forms_fixture.h"
#include "tests/services/photo_bytes.h"

namespace {

constexpr Rgb PHOTO_COLOR{40, 160, 220};

class FramedPhotoTest : public FormsTest {
protected:
    std::int32_t add_with_photo(const std::u16string& first) {
        const std::string png = png_bytes(90, 90, solid(PHOTO_COLOR));
        const std::vector<BYTE> picture(png.begin(), png.end());
        CEOID oid = 0;
        EXPECT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, first}}, &picture, oid));
        return static_cast<std::int32_t>(oid);
    }
    // A row made by the form, with the picture its image node shows before and after refresh.
    struct Shown {
        Picture frame;
        Picture photo;
    };
    static Shown show_row(std::unique_ptr<ListItemElement> owned, const std::u16string& node, VListElement* list) {
        auto* image = dynamic_cast<ImageElement*>(owned->find_child(node));
        EXPECT_NE(image, nullptr);
        if (image == nullptr)
            return {};
        Shown shown{image->src, image->src};
        owned->index = 0;
        owned->refresh(list, true);
        shown.photo = image->src;
        return shown;
    }
};

// Every keyed frame pixel (the frame's art may be stored at a lower scale) is keyed in the result, every marked one
// shows the photo marked.
void expect_framed(const Picture& shown, const Picture& frame) {
    const Point size = frame.p3 - frame.p0;
    const Surface565* out = shown.bitmap.surface();
    const Surface565* art = frame.bitmap.surface();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(art, nullptr);
    ASSERT_EQ((Point{out->width, out->height}), size);
    const std::uint16_t photo = pixel_565(PHOTO_COLOR.r, PHOTO_COLOR.g, PHOTO_COLOR.b);
    int keyed = 0, through = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const std::uint16_t mask = art->row((frame.p0.y + y) >> frame.shift)[(frame.p0.x + x) >> frame.shift];
            const std::uint16_t got = out->row(y)[x];
            if (mask == KEY_565) {
                ++keyed;
                ASSERT_EQ(got, KEY_565) << x << "," << y;
            } else if ((mask & DRAWN_BIT) != 0) {
                ++through;
                ASSERT_EQ(got, photo | DRAWN_BIT) << x << "," << y;
            }
        }
    EXPECT_GT(through, 0) << "the frame lets nothing of the photo through";
    EXPECT_GT(keyed, 0) << "the frame has no transparent pixel";
}

TEST_F(FramedPhotoTest, CardHeadAndListRowCutThePhotoToTheirFrame) {
    const std::int32_t id = add_with_photo(u"Ada");
    services_->build_contacts_catalog();

    FormContact card(properties_);
    card.show_contact(services_->contact_entry(id), Point{});
    const Shown head = show_row(card.create_item(card.list(), 0), u"photo", card.list());
    expect_framed(head.photo, head.frame);

    FormContactsList list(properties_);
    list.open();
    const Shown row = show_row(list.create_item(list.list(), 0), u"image", list.list());
    expect_framed(row.photo, row.frame);
}

TEST_F(FramedPhotoTest, WithoutAPhotoTheFrameShows) {
    CEOID oid = 0;
    ASSERT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, u"Bob"}}, nullptr, oid));
    services_->build_contacts_catalog();

    FormContact card(properties_);
    card.show_contact(services_->contact_entry(static_cast<std::int32_t>(oid)), Point{});
    const Shown head = show_row(card.create_item(card.list(), 0), u"photo", card.list());
    EXPECT_TRUE(head.photo == head.frame);

    FormContactsList list(properties_);
    list.open();
    const Shown row = show_row(list.create_item(list.list(), 0), u"image", list.list());
    EXPECT_TRUE(row.photo == row.frame);
}

}  // namespace
