// Contacts from the device's contacts database: records, names, fields in kind order, photos
// fitted into a box from real PNG and JPEG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/graphics/pixel_ops.h"
#include "platform/gdi/display_kit.h"
#include "platform/phone/imaging.h"
#include "platform/phone/poom.h"
#include "services/contacts.h"
#include "services/shell_services.h"
#include "tests/support/temp_device.h"
// Last: it brings libjpeg's TRUE and FALSE.
#include "tests/services/photo_bytes.h"

namespace {

// Checks how ContactsSource turns records of the device's contacts database into Contact objects.
// The fixture's tests store a record with add, take its id, and read it back through read_contact
// or load_all_contacts, or just its picture through photo_of. The rules for names, field kinds and
// photo placement work on plain values, so they run from tables without a device. Photo tests
// build image files in memory, and key_bounds measures a result by the transparent key left around
// the drawn image.
constexpr Rgb RED = {255, 0, 0};
constexpr Rgb BLUE = {0, 0, 255};

// Copies byte for byte, zeros included, because the image helpers give strings and contact_db_add
// takes a byte vector.
std::vector<BYTE> bytes_of(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

class Contacts : public testing::Test {
protected:
    // Stores a record and returns its id, the handle for all later reads. A null photo stores no
    // picture at all, while an empty string is still passed on as a picture of no bytes. If
    // storing fails, the test is marked failed but goes on with whatever id came back, 0 at the
    // start.
    CEOID add(const std::vector<ContactProperty>& properties, const std::string* photo = nullptr) {
        CEOID oid = 0;
        const std::vector<BYTE> picture = photo ? bytes_of(*photo) : std::vector<BYTE>();
        EXPECT_TRUE(contact_db_add(properties, photo ? &picture : nullptr, oid));
        return oid;
    }
    // Sets nothing but the id, which is all load_photo gets to find the stored picture. The names
    // and fields of the returned contact therefore stay at their defaults.
    Contact photo_of(CEOID oid, int width, int height) {
        Contact contact;
        contact.id = static_cast<std::int32_t>(oid);
        source_.load_photo(contact, width, height);
        return contact;
    }

    // Declared before the source, so the device is there before the source is built and outlives
    // it.
    TempDevice device_;
    ContactsSource source_;
};

TEST(ContactNames, DisplayNameJoinsNamesWithOneBlankElseCompany) {
    const struct {
        const char16_t *first, *last, *company, *expected;
    } cases[] = {
        {u"", u"", u"Orvane Ltd", u"Orvane Ltd"},
        {u"Ada", u"", u"Orvane Ltd", u"Ada"},
        {u"", u"Lovelace", u"", u"Lovelace"},
        {u"Ada", u"Lovelace", u"Orvane Ltd", u"Ada Lovelace"},
        {u"", u"", u"", u""},
    };
    // The company counts only when both names are empty: "Ada" with a company stays "Ada". The
    // blank appears only between two names, so a lone last name has none in front.
    for (const auto& c : cases) {
        Contact contact;
        contact.first_name = c.first;
        contact.last_name = c.last;
        contact.company = c.company;
        EXPECT_EQ(ShellServices::display_name(contact), c.expected);
    }
}

TEST(ContactFields, KindSetsCategoryAndName) {
    const struct {
        std::int32_t kind, category;
        const char16_t* name;
    } cases[] = {
        {FIELD_MOBILE, CATEGORY_TELEPHONE, u"Mobile"},
        {FIELD_ASSISTANT_TEL, CATEGORY_TELEPHONE, u"AssistantTel"},
        {FIELD_EMAIL1, CATEGORY_EMAIL, u"Email1"},
        {FIELD_EMAIL3, CATEGORY_EMAIL, u"Email3"},
        {FIELD_WEB_PAGE, CATEGORY_WEB_PAGE, u"WebPage"},
        {FIELD_MIDDLE_NAME, CATEGORY_OTHER, u"MiddleName"},
        {FIELD_FILE_AS, CATEGORY_OTHER, u"FileAs"},
        {FIELD_UNKNOWN, CATEGORY_OTHER, u"Unknown"},
        {-1, CATEGORY_OTHER, u"Unknown"},
        {99, CATEGORY_OTHER, u"Unknown"},
    };
    // Setting the kind also sets the category, so the two cannot drift apart. Values outside the
    // known kinds, such as -1 and 99, fall back to the other category and the name "Unknown"
    // instead of failing.
    for (const auto& c : cases) {
        ContactField field;
        field.set_kind(c.kind);
        EXPECT_EQ(field.category, c.category) << c.kind;
        EXPECT_EQ(field.kind_name(), c.name) << c.kind;
    }
    const ContactField standard;
    EXPECT_EQ(standard.category, CATEGORY_OTHER);
    EXPECT_EQ(standard.kind, FIELD_UNKNOWN);
}

TEST_F(Contacts, AllContactsComeInDatabaseOrderWithTheirFieldsInKindOrder) {
    const CEOID first = add({{CONTACT_COMPANY_PROPERTY, u"Orvane Ltd"}});
    // Given out of kind order, with kinds that are read and not used (fax, file as).
    const CEOID second = add({{contact_field_property(FIELD_EMAIL2), u"ada@example.org"},
                              {contact_field_property(FIELD_BUSINESS_FAX), u"+44 20 0000"},
                              {contact_field_property(FIELD_FILE_AS), u"Lovelace, Ada"},
                              {contact_field_property(FIELD_MOBILE), u"+44 7700 900"},
                              {CONTACT_FIRST_NAME_PROPERTY, u"Ada"}});
    std::vector<Contact> contacts;
    source_.load_all_contacts(contacts);
    ASSERT_EQ(contacts.size(), 2u);

    EXPECT_EQ(contacts[0].id, static_cast<std::int32_t>(first));
    EXPECT_EQ(ShellServices::display_name(contacts[0]), u"Orvane Ltd");
    // The company is kept in the contact itself and is not repeated as a field.
    EXPECT_TRUE(contacts[0].fields.empty());

    const Contact& ada = contacts[1];
    EXPECT_EQ(ada.id, static_cast<std::int32_t>(second));
    EXPECT_EQ(ada.first_name, u"Ada");
    EXPECT_EQ(ada.last_name, u"");
    EXPECT_EQ(ShellServices::display_name(ada), u"Ada");
    // Five properties went in and two fields come out: the first name goes to its own member, and
    // the fax and file-as kinds are dropped. The mobile number comes first although the e-mail
    // address was given before it, since fields follow the kind and not the order of storing.
    ASSERT_EQ(ada.fields.size(), 2u);
    EXPECT_EQ(ada.fields[0].kind, FIELD_MOBILE);
    EXPECT_EQ(ada.fields[0].category, CATEGORY_TELEPHONE);
    EXPECT_EQ(ada.fields[0].value, u"+44 7700 900");
    EXPECT_EQ(ada.fields[1].kind, FIELD_EMAIL2);
    EXPECT_EQ(ada.fields[1].category, CATEGORY_EMAIL);
    EXPECT_EQ(ada.fields[1].value, u"ada@example.org");
    EXPECT_TRUE(ada.photo == Picture());
}

// Texts of one to four UTF-8 bytes a character, and one long enough to make the answer's buffer
// grow, come back the same through the full load and through a single read.
TEST_F(Contacts, TextsOfEveryWidthComeBackTheSame) {
    const std::u16string names[] = {u"Zo\u00eb", u"\u738b\u82b3", u"Ana \U0001F600 Lu", u"", std::u16string(5000, u'\u00e9')};
    for (const std::u16string& name : names)
        add({{CONTACT_FIRST_NAME_PROPERTY, name}, {CONTACT_LAST_NAME_PROPERTY, u"\u00c5sa"}});
    std::vector<Contact> contacts;
    source_.load_all_contacts(contacts);
    ASSERT_EQ(contacts.size(), std::size(names));
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        EXPECT_EQ(contacts[i].first_name, names[i]);
        EXPECT_EQ(contacts[i].last_name, u"\u00c5sa");
        Contact single;
        single.id = contacts[i].id;
        ASSERT_TRUE(source_.read_contact(single));
        EXPECT_EQ(single.first_name, names[i]);
    }
}

TEST_F(Contacts, EveryUsedKindBecomesAFieldAndTheUnusedOnesDoNot) {
    // Each kind gets a value of its own, "va" for kind 0, "vb" for kind 1 and so on, so a value
    // filed under the wrong kind shows up in the comparison below.
    std::vector<ContactProperty> properties;
    for (std::int32_t kind = 0; kind < CONTACT_PROPERTY_KINDS; ++kind)
        properties.emplace_back(contact_field_property(kind), u"v" + std::u16string(1, u'a' + kind));
    const CEOID oid = add(properties);
    Contact contact;
    contact.id = static_cast<std::int32_t>(oid);
    ASSERT_TRUE(source_.read_contact(contact));
    // The used kinds run from 0 to LAST_FIELD_KIND without a gap, so once all are present a
    // field's index equals its kind. Kinds above that were stored too and must be missing here.
    ASSERT_EQ(contact.fields.size(), static_cast<std::size_t>(LAST_FIELD_KIND + 1));
    for (std::int32_t kind = 0; kind <= LAST_FIELD_KIND; ++kind) {
        EXPECT_EQ(contact.fields[kind].kind, kind);
        EXPECT_EQ(contact.fields[kind].value, u"v" + std::u16string(1, u'a' + kind));
    }
}

TEST_F(Contacts, ReadContactAnswersFalseForAnUnknownIdAndLeavesTheContact) {
    const CEOID oid = add({{CONTACT_LAST_NAME_PROPERTY, u"Lovelace"}});
    Contact unknown;
    // One record is stored, so the next id belongs to none. The name set beforehand shows that a
    // failed read does not touch the contact.
    unknown.id = static_cast<std::int32_t>(oid + 1);
    unknown.first_name = u"kept";
    EXPECT_FALSE(source_.read_contact(unknown));
    EXPECT_EQ(unknown.first_name, u"kept");

    Contact known;
    known.id = static_cast<std::int32_t>(oid);
    // The record has no first name. A successful read must clear the old value, or a contact
    // object used twice would mix two people.
    known.first_name = u"replaced";
    ASSERT_TRUE(source_.read_contact(known));
    EXPECT_EQ(known.first_name, u"");
    EXPECT_EQ(known.last_name, u"Lovelace");

    bool found = true;
    ASSERT_TRUE(contact_db_remove(oid, found));
    EXPECT_TRUE(found);
    EXPECT_FALSE(source_.read_contact(known));
}

// The folder's items through the contacts application, read by index as the full load reads them.
class FolderItems {
public:
    FolderItems() {
        IUnknown* unknown = nullptr;
        if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(&unknown))) ||
            !unknown)
            return;
        unknown->QueryInterface(IID_IPOutlookApp2, reinterpret_cast<void**>(&app_));
        unknown->Release();
        if (!app_ || FAILED(app_->Logon(0)) || FAILED(app_->GetDefaultFolder(olFolderContacts, &folder_)) ||
            FAILED(folder_->get_Items(&items_)))
            return;
        items_->QueryInterface(IID_IPOlItems2, reinterpret_cast<void**>(&by_index_));
    }
    ~FolderItems() {
        if (values_)
            HeapFree(GetProcessHeap(), 0, values_);
        for (IUnknown* held : std::initializer_list<IUnknown*>{by_index_, items_, folder_, app_})
            if (held)
                held->Release();
    }
    int count() const {
        int n = -1;
        return items_ && SUCCEEDED(items_->get_Count(&n)) ? n : -1;
    }
    // The item's first name, "(none)" when it has none, "failed" when the read fails.
    std::u16string first_name(int index) {
        const CEPROPID ids[] = {PIMPR_OID, CONTACT_FIRST_NAME_PROPERTY};
        if (!by_index_)
            return u"no collection";
        const HRESULT read = by_index_->GetProps(index, ids, CEDB_ALLOWREALLOC, 2, &values_, &size_, GetProcessHeap());
        if (FAILED(read))
            return u"failed";
        return (values_[1].wFlags & CEDB_PROPNOTFOUND) ? u"(none)" : values_[1].val.lpwstr;
    }

private:
    IPOutlookApp2* app_ = nullptr;
    IFolder* folder_ = nullptr;
    IPOutlookItemCollection* items_ = nullptr;
    IPOlItems2* by_index_ = nullptr;
    CEPROPVAL* values_ = nullptr;
    ULONG size_ = 0;
};

// All items are read at once when they are taken, so changes made while a load reads them one by
// one do not tear it: the load sees the folder as it stood.
TEST_F(Contacts, TheFolderIsReadAsItStoodWhenItsItemsWereTaken) {
    const CEOID ada = add({{CONTACT_FIRST_NAME_PROPERTY, u"Ada"}});
    add({{CONTACT_LAST_NAME_PROPERTY, u"Hopper"}});
    FolderItems items;
    bool found = false;
    ASSERT_TRUE(contact_db_remove(ada, found));
    add({{CONTACT_FIRST_NAME_PROPERTY, u"Grace"}});
    ASSERT_EQ(items.count(), 2);
    EXPECT_EQ(items.first_name(1), u"Ada");
    EXPECT_EQ(items.first_name(2), u"(none)");
    EXPECT_EQ(items.first_name(3), u"failed");
}

TEST(ContactsWithoutDatabase, ReadsFailQuietly) {
    // No record is ever added to this device. Each kind of read must then leave its result empty
    // or answer false.
    TempDevice device;
    ContactsSource source;
    std::vector<Contact> contacts;
    source.load_all_contacts(contacts);
    EXPECT_TRUE(contacts.empty());
    Contact contact;
    contact.id = 1;
    EXPECT_FALSE(source.read_contact(contact));
    source.load_photo(contact, 60, 60);
    EXPECT_TRUE(contact.photo == Picture());
}

TEST(PhotoFit, ImagesArePlacedInTheBox) {
    const struct {
        int iw, ih, bw, bh;
        bool drawn;
        PhotoPlacement expected;
    } cases[] = {
        {40, 30, 60, 60, true, {10, 15, 40, 30}},    // smaller: own size, centred
        {120, 80, 60, 60, true, {-15, 0, 90, 60}},   // wider: box height, centred across
        {80, 120, 60, 60, true, {0, 0, 60, 90}},     // taller: box width, lower part cut
        {120, 40, 60, 60, true, {-60, 0, 180, 60}},  // lower than the box: filled from the top
        {60, 60, 60, 60, true, {0, 0, 60, 60}},
        {0, 30, 60, 60, false, {}},
        {40, 0, 60, 60, false, {}},
        {40, 30, 0, 0, false, {}},
        {40, 30, 0, 60, true, {-40, 0, 80, 60}},
    };
    for (const auto& c : cases) {
        // 7 occurs in no expected placement, so a member that fit_photo leaves unwritten fails the
        // comparison.
        PhotoPlacement place{7, 7, 7, 7};
        EXPECT_EQ(fit_photo(c.iw, c.ih, c.bw, c.bh, place), c.drawn) << c.iw << "x" << c.ih << " in " << c.bw;
        // Without a drawn image the placement has no meaning, and its values are not checked. A
        // drawn one larger than the box on some side is scaled to cover it: 120 x 80 in 60 x 60
        // takes height 60 and width 120 * 60 / 80 = 90, and x is (60 - 90) / 2 = -15.
        if (!c.drawn)
            continue;
        EXPECT_EQ(place.x, c.expected.x) << c.iw << "x" << c.ih;
        EXPECT_EQ(place.y, c.expected.y) << c.iw << "x" << c.ih;
        EXPECT_EQ(place.width, c.expected.width) << c.iw << "x" << c.ih;
        EXPECT_EQ(place.height, c.expected.height) << c.iw << "x" << c.ih;
    }
}

// The rows and columns of the photo's bitmap that hold the transparent key.
struct KeyBounds {
    int keyed = 0;                                     // keyed pixels
    int left = -1, top = -1, right = -1, bottom = -1;  // the drawn (unkeyed) rectangle, exclusive
};

// Finds the drawn rectangle in one pass over the bitmap. A drawn pixel that happens to equal
// KEY_565 counts as keyed, so test images need other colours. If nothing is drawn, all four edges
// stay at -1.
KeyBounds key_bounds(const Surface565& bitmap) {
    KeyBounds bounds;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            if (bitmap.row(y)[x] == KEY_565) {
                ++bounds.keyed;
                continue;
            }
            // Each row starts again at x = 0 and may begin further left than the rows above, so
            // the left edge needs a minimum. Rows only go down, so the first drawn row fixes the
            // top and the latest one the bottom.
            if (bounds.left < 0 || x < bounds.left)
                bounds.left = x;
            if (bounds.top < 0)
                bounds.top = y;
            bounds.right = std::max(bounds.right, x + 1);
            bounds.bottom = y + 1;
        }
    return bounds;
}

TEST_F(Contacts, PhotosAreFittedIntoTheBoxFromPngAndJpeg) {
    const PixelAt red = solid(RED);
    // The 40 x 30 image keeps its size and sits at 10,15, so it ends at 50,45 and leaves 3600 -
    // 1200 = 2400 keyed pixels. The other three are scaled to cover the box and leave none.
    const struct {
        int iw, ih;
        KeyBounds drawn;
    } cases[] = {
        {40, 30, {60 * 60 - 40 * 30, 10, 15, 50, 45}},
        {120, 80, {0, 0, 0, 60, 60}},
        {80, 120, {0, 0, 0, 60, 60}},
        {120, 40, {0, 0, 0, 60, 60}},
    };
    // Both formats must land in the same place. Only the covered area is compared, not the colour,
    // which JPEG's lossy coding may shift.
    for (const bool jpeg : {false, true})
        for (const auto& c : cases) {
            const std::string file = jpeg ? jpeg_bytes(c.iw, c.ih, red) : png_bytes(c.iw, c.ih, red);
            const Contact contact = photo_of(add({{CONTACT_FIRST_NAME_PROPERTY, u"P"}}, &file), 60, 60);
            const Surface565* bitmap = contact.photo.bitmap.surface();
            ASSERT_NE(bitmap, nullptr);
            ASSERT_EQ(bitmap->width, 60);
            ASSERT_EQ(bitmap->height, 60);
            const KeyBounds bounds = key_bounds(*bitmap);
            const std::string name = std::to_string(c.iw) + "x" + std::to_string(c.ih) + (jpeg ? " jpeg" : " png");
            EXPECT_EQ(bounds.keyed, c.drawn.keyed) << name;
            EXPECT_EQ(bounds.left, c.drawn.left) << name;
            EXPECT_EQ(bounds.top, c.drawn.top) << name;
            EXPECT_EQ(bounds.right, c.drawn.right) << name;
            EXPECT_EQ(bounds.bottom, c.drawn.bottom) << name;
        }
}

TEST_F(Contacts, ThePhotoShowsTheImagesMiddleAcrossAndItsTopDown) {
    // 120 x 40: left third red, middle third blue, right third red; scaled to 180 x 60 and placed
    // at -60, only the blue third shows.
    const PixelAt thirds = [](int x, int) { return x >= 40 && x < 80 ? BLUE : RED; };
    // PNG is lossless, so the pixels can be compared exactly with the blue below.
    const std::string file = png_bytes(120, 40, thirds);
    const Contact contact = photo_of(add({}, &file), 60, 60);
    const Surface565* bitmap = contact.photo.bitmap.surface();
    ASSERT_NE(bitmap, nullptr);
    const std::uint16_t blue = pixel_565(0, 0, 255);
    // Tests the corners, the edge middles and the centre. Box column 0 is column 60 of the scaled
    // image, which is column 40 of the file, the first blue one; box column 59 comes from column
    // 79, the last. A shift to either side would bring in red.
    for (const int y : {0, 30, 59})
        for (const int x : {0, 30, 59})
            EXPECT_EQ(bitmap->row(y)[x], blue) << x << "," << y;
}

TEST_F(Contacts, PhotosThatCannotBeDrawnAreEmpty) {
    const std::string valid = png_bytes(40, 30, solid(RED));
    // The PNG cuts follow the format: 8 bytes of signature, then 25 for the header chunk, 33
    // together, so no image data is left. The two oversized images are whole files, one pixel past
    // 4096 on one side. The zero box uses a good image, so there the box alone is the reason for
    // the empty photo.
    const struct {
        const char* name;
        std::string bytes;
        bool stored;
        int box;
    } cases[] = {
        {"no picture", "", false, 60},
        {"zero box", valid, true, 0},
        {"not an image", "just some text", true, 60},
        {"png signature only", valid.substr(0, 8), true, 60},
        {"png header only", valid.substr(0, 33), true, 60},
        {"jpeg start only", std::string("\xFF\xD8\xFF\xE0", 4), true, 60},
        {"jpeg garbage", std::string("\xFF\xD8\xFF\xDB") + std::string(200, '\x7F'), true, 60},
        {"png over 4096 wide", png_bytes(4097, 2, solid(BLUE)), true, 60},
        {"jpeg over 4096 high", jpeg_bytes(2, 4097, solid(BLUE)), true, 60},
    };
    for (const auto& c : cases) {
        const CEOID oid = add({}, c.stored ? &c.bytes : nullptr);
        const Contact contact = photo_of(oid, c.box, c.box);
        EXPECT_TRUE(contact.photo == Picture()) << c.name;
    }
}

TEST_F(Contacts, ATruncatedJpegNeverEndsTheProcess) {
    const std::string whole = jpeg_bytes(64, 48, solid(RED));
    // Cuts the file every 37 bytes, from no bytes at all up to its length, so the breaks fall in
    // the headers as well as in the image data. A libjpeg decoder left with its standard error
    // exit would end the whole test run at a fatal error.
    for (std::size_t size = 0; size <= whole.size(); size += 37) {
        const std::string part = whole.substr(0, size);
        const Contact contact = photo_of(add({}, &part), 32, 32);
        const Surface565* bitmap = contact.photo.bitmap.surface();
        ASSERT_NE(bitmap, nullptr);
        // Either outcome is accepted: the photo stays empty, or the part that arrived is drawn. In
        // the second case the bitmap must still have the full size of the box.
        EXPECT_TRUE(contact.photo == Picture() || (bitmap->width == 32 && bitmap->height == 32)) << size;
    }
}

}  // namespace
