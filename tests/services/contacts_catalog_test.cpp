// The contacts catalog: contacts of the database by id, and single contacts entered on demand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "platform/phone/poom.h"
#include "services/catalogs.h"
#include "tests/services/services_fixture.h"

namespace {

Contact contact_of(std::int32_t id, const char16_t* first, const char16_t* company) {
    Contact contact;
    contact.id = id;
    contact.first_name = first;
    contact.company = company;
    return contact;
}

// A contact whose read failed comes as id 0: it is no contact, not a blank pickable entry.
TEST(ContactsCatalog, EntersByIdReplacingAndSkipsUnreadContacts) {
    ContactsCatalog catalog;
    enter_contacts(catalog, {contact_of(5, u"Ada", u""), Contact{}, contact_of(7, u"", u"Orvane Ltd")});
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog.count(0), 0u);
    EXPECT_EQ(catalog.at(5).type, u"contact");
    EXPECT_EQ(catalog.at(5).contact_name, u"Ada");
    EXPECT_EQ(catalog.at(7).contact_name, u"Orvane Ltd");
    EXPECT_EQ(catalog.at(7).contact.company, u"Orvane Ltd");

    enter_contacts(catalog, {contact_of(5, u"Grace", u"")});
    EXPECT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog.at(5).contact_name, u"Grace");
}

using ContactsCatalogDatabase = ServicesTest;

TEST_F(ContactsCatalogDatabase, BuildsFromTheDatabaseAndKeepsRemovedContacts) {
    CEOID ada = 0, orvane = 0;
    ASSERT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, u"Ada"}, {CONTACT_LAST_NAME_PROPERTY, u"Lovelace"}},
                               nullptr, ada));
    ASSERT_TRUE(contact_db_add({{CONTACT_COMPANY_PROPERTY, u"Orvane Ltd"}}, nullptr, orvane));
    services().build_contacts_catalog();
    const ContactsCatalog& contacts = services().contacts();
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts.at(static_cast<std::int32_t>(ada)).contact_name, u"Ada Lovelace");
    EXPECT_EQ(contacts.at(static_cast<std::int32_t>(orvane)).contact_name, u"Orvane Ltd");

    bool found = false;
    ASSERT_TRUE(contact_db_remove(orvane, found));
    services().build_contacts_catalog();
    EXPECT_EQ(contacts.size(), 2u);
}

TEST_F(ContactsCatalogDatabase, SingleContactsAreEnteredWhenRead) {
    CEOID grace = 0;
    ASSERT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, u"Grace"}}, nullptr, grace));
    const Contact read = services().contact_entry(static_cast<std::int32_t>(grace));
    EXPECT_EQ(read.id, static_cast<std::int32_t>(grace));
    EXPECT_EQ(read.first_name, u"Grace");
    EXPECT_EQ(services().contacts().count(static_cast<std::int32_t>(grace)), 1u);

    for (const std::int32_t unknown : {0, static_cast<std::int32_t>(grace) + 1000}) {
        EXPECT_EQ(services().contact_entry(unknown).id, 0);
        EXPECT_EQ(services().contacts().count(unknown), 0u);
    }
}

// While the log is on, the build writes each contact's first name on a line of its own; turned on
// between builds, it is seen by the next one.
TEST_F(ContactsCatalogDatabase, EveryContactsFirstNameIsLoggedWhileTheLogIsOn) {
    CEOID oid = 0;
    ASSERT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, u"Ada"}}, nullptr, oid));
    ASSERT_TRUE(contact_db_add({{CONTACT_COMPANY_PROPERTY, u"Orvane Ltd"}}, nullptr, oid));
    ASSERT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, u"Grace"}}, nullptr, oid));
    const std::u16string orvane = u"HKEY_CURRENT_USER\\Software\\Orvane";
    ASSERT_TRUE(registry_set_dword(orvane, u"Log", 0));
    services().build_contacts_catalog();
    ASSERT_TRUE(registry_set_dword(orvane, u"Log", 1));
    services().build_contacts_catalog();
    ASSERT_TRUE(registry_set_dword(orvane, u"Log", 0));
    log() << "";
    const std::string bytes = device_.read_file(u"\\Temp\\" + expand_path(u"%app_name%.txt"));
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    EXPECT_EQ(text, "Ada\n\nGrace\n");
}

}  // namespace
