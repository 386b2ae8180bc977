// The contacts catalog: contacts of the database by id, and single contacts entered on demand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "platform/device.h"
#include "platform/phone/poom.h"
#include "services/catalogs.h"
#include "tests/services/services_fixture.h"

namespace {

// Checks that the contacts catalog keeps one entry per contact id and grows by merging. The first
// test hands contacts made by contact_of straight to enter_contacts. The fixture tests put records
// into the contacts database and let the services fill their own catalog, whole through
// build_contacts_catalog or one id at a time through contact_entry.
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

    // Id 5 is entered again and takes the place of the old entry, while 7 from the first call
    // stays, so the size is still 2.
    enter_contacts(catalog, {contact_of(5, u"Grace", u"")});
    EXPECT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog.at(5).contact_name, u"Grace");
}

// Contacts mostly come in id order; those that do not, or come twice, still land under their ids
// among the entries already there, the last one given winning.
TEST(ContactsCatalog, IdsInAnyOrderLandAmongTheEntriesThere) {
    const std::vector<std::vector<std::int32_t>> orders = {
        {1, 3, 5, 7, 9}, {9, 7, 5, 3, 1}, {1, 2, 3, 9, 5, 5, 4, 10, 7}, {10, 11, 12}, {6, 6, 1, 8, 2}};
    for (const std::vector<std::int32_t>& ids : orders) {
        ContactsCatalog catalog;
        std::map<std::int32_t, std::u16string> expected;
        std::vector<Contact> old;
        for (const std::int32_t id : {2, 4, 6, 8}) {
            old.push_back(contact_of(id, u"old", u""));
            expected[id] = u"old";
        }
        enter_contacts(catalog, old);
        std::vector<Contact> given;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const std::u16string name = u"n" + std::u16string(k + 1, u'x');
            given.push_back(contact_of(ids[k], name.c_str(), u""));
            expected[ids[k]] = name;
        }
        enter_contacts(catalog, given);
        std::map<std::int32_t, std::u16string> names;
        for (const auto& [id, entry] : catalog)
            names[id] = entry.contact_name;
        EXPECT_EQ(names, expected);
    }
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
    // Building again merges into the same catalog: the removed record is no longer read, yet its
    // entry stays. The reference taken above is to the services' own catalog and shows the new
    // state without being fetched again.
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

    // The database holds one record, so neither 0 nor an id 1000 past it exists. A failed read
    // answers with id 0 and must not leave an entry behind under the id asked for.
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

// A refresh writes each contact over its entry: an entry that held longer texts and more fields
// keeps nothing of them. (A new database numbers its items from 1 again.)
TEST_F(ContactsCatalogDatabase, ARefreshLeavesNothingOfWhatTheEntryHeldBefore) {
    CEOID oid = 0;
    ASSERT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, u"Augusta Ada"},
                                {CONTACT_LAST_NAME_PROPERTY, u"King-Noel, Countess of Lovelace"},
                                {CONTACT_COMPANY_PROPERTY, u"Analytical Engines Ltd"},
                                {contact_field_property(FIELD_MOBILE), u"+44 7700 900 001"},
                                {contact_field_property(FIELD_EMAIL1), u"ada@analytical-engines.example.org"},
                                {contact_field_property(FIELD_WEB_PAGE), u"https://analytical-engines.example.org"}},
                               nullptr, oid));
    services().build_contacts_catalog();
    const AppletInfo& entry = services().contacts().at(static_cast<std::int32_t>(oid));
    ASSERT_EQ(entry.contact.fields.size(), 3u);

    std::filesystem::remove(device_system_dir() + "/contacts.db");
    CEOID again = 0;
    ASSERT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, u"Bo"}, {contact_field_property(FIELD_EMAIL2), u"b@o"}},
                               nullptr, again));
    ASSERT_EQ(again, oid);
    services().build_contacts_catalog();
    ASSERT_EQ(services().contacts().size(), 1u);
    EXPECT_EQ(entry.type, u"contact");
    EXPECT_EQ(entry.contact.id, static_cast<std::int32_t>(oid));
    EXPECT_EQ(entry.contact.first_name, u"Bo");
    EXPECT_EQ(entry.contact.last_name, u"");
    EXPECT_EQ(entry.contact.company, u"");
    EXPECT_EQ(entry.contact_name, u"Bo");
    ASSERT_EQ(entry.contact.fields.size(), 1u);
    EXPECT_EQ(entry.contact.fields[0].kind, FIELD_EMAIL2);
    EXPECT_EQ(entry.contact.fields[0].category, CATEGORY_EMAIL);
    EXPECT_EQ(entry.contact.fields[0].value, u"b@o");
    EXPECT_TRUE(entry.contact.photo == Picture());
}

}  // namespace
