// Contacts written by the device console come back through the shell services' contacts source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_run.h"
#include "framework/graphics/pixel_ops.h"
#include "platform/gdi/display_kit.h"
#include "services/contacts.h"
#include "services/shell_services.h"
#include "tests/support/temp_device.h"
// Last: it brings libjpeg's TRUE and FALSE.
#include "tests/services/photo_bytes.h"

namespace {

TEST(ContactsConsole, AContactAddedWithAPhotoComesBackWithItsPhoto) {
    TempDevice device;
    // The picture is smaller than the 60 by 60 box asked for later, which makes its placement in
    // the box visible.
    ASSERT_TRUE(device.write_file(u"\\My Documents\\ada.png", png_bytes(40, 30, solid({0, 0, 255}))));
    const ConsoleOutput added = run_devicectl(device.root(),
                                              "contact add --first Ada --last 'King Lovelace' --email2 ada@example.org "
                                              "--mobile '+44 7700 900' --photo " +
                                                  shell_word(device.host_path(u"\\My Documents\\ada.png")));
    ASSERT_EQ(added.code, 0) << added.text;
    // On success the console prints the new id first. stoi stops at the first character that is no
    // digit, so the line end does no harm.
    const std::int32_t id = std::stoi(added.text);

    ContactsSource source;
    std::vector<Contact> contacts;
    source.load_all_contacts(contacts);
    ASSERT_EQ(contacts.size(), 1u);
    Contact& ada = contacts[0];
    EXPECT_EQ(ada.id, id);
    EXPECT_EQ(ShellServices::display_name(ada), u"Ada King Lovelace");
    // The fields come back as Mobile, then Email2, although the command gave the mail address
    // first. Their order does not follow the arguments.
    ASSERT_EQ(ada.fields.size(), 2u);
    EXPECT_EQ(ada.fields[0].kind_name(), u"Mobile");
    EXPECT_EQ(ada.fields[1].kind_name(), u"Email2");

    source.load_photo(ada, 60, 60);
    const Surface565* photo = ada.photo.bitmap.surface();
    ASSERT_NE(photo, nullptr);
    ASSERT_EQ(photo->width, 60);
    // The 40 by 30 picture is centred without scaling: (60 - 40) / 2 = 10 columns and (60 - 30) /
    // 2 = 15 rows stay free on each side. It covers columns 10 to 49 and rows 15 to 44, so the two
    // blue checks are its opposite corners, and the pixel at column 50, row 45 is already the key
    // color again.
    EXPECT_EQ(photo->row(0)[0], KEY_565);
    EXPECT_EQ(photo->row(15)[10], pixel_565(0, 0, 255));
    EXPECT_EQ(photo->row(44)[49], pixel_565(0, 0, 255));
    EXPECT_EQ(photo->row(45)[50], KEY_565);

    const ConsoleOutput listed = run_devicectl(device.root(), "contact list");
    EXPECT_EQ(listed.text, std::to_string(id) + "\tAda King Lovelace\n");
}

TEST(ContactsConsole, APhotoThatDoesNotDecodeIsStoredWithAWarningAndShowsNoPhoto) {
    TempDevice device;
    ASSERT_TRUE(device.write_file(u"\\My Documents\\notes.png", "not an image at all"));
    const ConsoleOutput added = run_devicectl(device.root(), "contact add --company Orvane");
    ASSERT_EQ(added.code, 0) << added.text;
    // The id is cut before the line end because it goes into further shell commands, where a
    // newline would end the command early.
    const std::string id = added.text.substr(0, added.text.find('\n'));
    const ConsoleOutput set = run_devicectl(
        device.root(), "contact photo " + id + " " + shell_word(device.host_path(u"\\My Documents\\notes.png")));
    // A photo that does not decode is still stored, so the command succeeds and only warns. The 19
    // bytes shown next are the length of the text in notes.png.
    EXPECT_EQ(set.code, 0);
    EXPECT_NE(set.text.find("warning"), std::string::npos) << set.text;
    EXPECT_NE(run_devicectl(device.root(), "contact show " + id).text.find("photo\t19 bytes, does not decode"),
              std::string::npos);

    // Only the id is filled in, which is enough for load_photo to look the contact up. The picture
    // must then still equal an empty one.
    Contact contact;
    contact.id = std::stoi(id);
    ContactsSource().load_photo(contact, 60, 60);
    EXPECT_TRUE(contact.photo == Picture());
}

TEST(ContactsConsole, UnknownIdsAndBadArgumentsAreRefused) {
    TempDevice device;
    // Code 1 stands for a well-formed command whose contact does not exist, code 2 for arguments
    // that are refused as such. Id 0 belongs to the second kind, as does an option that is given
    // twice, is unknown or lacks its value.
    const struct {
        const char* arguments;
        int code;
    } cases[] = {
        {"contact show 7", 1},
        {"contact remove 7", 1},
        {"contact photo 7 none", 1},
        {"contact show 0", 2},
        {"contact show x", 2},
        {"contact add --nickname", 2},
        {"contact add --first a --first b", 2},
        {"contact add --pager 1", 2},
        {"contact frob", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_devicectl(device.root(), c.arguments).code, c.code) << c.arguments;
    // The refused "add" commands must not have left a partly filled contact behind.
    EXPECT_EQ(run_devicectl(device.root(), "contact list").text, "");
}

}  // namespace
