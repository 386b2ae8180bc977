#include "bench/made_up_contacts.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/phone/poom.h"
#include "platform/utf8.h"
#include "services/contacts.h"
#include "tests/services/photo_bytes.h"

namespace {

const char16_t* const FIRST[] = {u"Anna",   u"bob",   u"Clara", u"Dmitri", u"Eva",  u"Farid", u"Greta",
                                 u"Hugo",   u"Ines",  u"jonas", u"Karin",  u"Lars", u"Maja",  u"Nils",
                                 u"Olga",   u"Pavel", u"Quinn", u"Rosa",   u"Sven", u"Tove",  u"Ulla",
                                 u"Viktor", u"Wilma", u"Xaver", u"Yusuf",  u"Zoe",  u"alice", u"Émile"};
const char16_t* const LAST[] = {u"Andersson",  u"Berg",    u"Carlsson", u"Dahl",      u"Ek",       u"Falk",
                                u"Gustavsson", u"Holm",    u"Isaksson", u"Johansson", u"Karlsson", u"Lind",
                                u"Martinsson", u"Nilsson", u"Olsson",   u"Persson",   u"Quist",    u"Row",
                                u"Svensson",   u"Thorn",   u"Urban",    u"Vik",       u"Wall",     u"Öberg"};

std::u16string digits(int value, int width) {
    std::string text = std::to_string(value);
    text.insert(0, text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, '0');
    return {text.begin(), text.end()};
}

// Runs a prepared insert and makes it ready for the next.
bool run(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

std::vector<ContactProperty> made_up_contact(int i) {
    constexpr int FIRSTS = sizeof FIRST / sizeof FIRST[0];
    constexpr int LASTS = sizeof LAST / sizeof LAST[0];
    const std::uint32_t mixed = static_cast<std::uint32_t>(i) * 2654435761u;  // names in no order
    const std::u16string first = FIRST[(mixed >> 8) % FIRSTS];
    const std::u16string last = LAST[(mixed >> 16) % LASTS];
    const std::u16string company = u"Company " + digits(i % 500, 3) + u" Ltd";
    if (i % 10 == 9)
        return {{CONTACT_COMPANY_PROPERTY, company},
                {contact_field_property(FIELD_BUSINESS_TEL), u"+46 8 " + digits(i, 6)}};
    std::vector<ContactProperty> properties{
        {CONTACT_FIRST_NAME_PROPERTY, first},
        {CONTACT_LAST_NAME_PROPERTY, last},
        {contact_field_property(FIELD_MOBILE), u"+46 70 " + digits(i, 7)},
        {contact_field_property(FIELD_EMAIL1), first + u"." + last + digits(i, 5) + u"@example.org"}};
    if (i % 3 == 0) {
        properties.emplace_back(CONTACT_COMPANY_PROPERTY, company);
        properties.emplace_back(contact_field_property(FIELD_BUSINESS_TEL), u"+46 8 " + digits(i, 6));
    }
    return properties;
}

// One camera thumbnail for every contact with a photo.
const std::string& made_up_photo() {
    static const std::string file = jpeg_bytes(96, 96, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2), 90};
    });
    return file;
}

bool has_made_up_photo(int i) { return i % 4 == 1; }

}  // namespace

bool fill_made_up_contacts(int count) {
    CEOID oid = 0;
    if (count <= 0 || !contact_db_add(made_up_contact(0), nullptr, oid))
        return count == 0;
    sqlite3* db = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite3_stmt* property = nullptr;
    bool ok = sqlite3_open((device_system_dir() + "/contacts.db").c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO items (picture) VALUES (?1)", -1, &item, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO properties (oid, propid, value) VALUES (?1, ?2, ?3)", -1, &property,
                                 nullptr) == SQLITE_OK;
    for (int i = 1; ok && i < count; ++i) {
        if (has_made_up_photo(i))
            sqlite3_bind_blob(item, 1, made_up_photo().data(), static_cast<int>(made_up_photo().size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(item, 1);
        ok = run(item);
        const sqlite3_int64 row = sqlite3_last_insert_rowid(db);
        for (const ContactProperty& p : made_up_contact(i)) {
            const std::string value = to_utf8(p.second);
            sqlite3_bind_int64(property, 1, row);
            sqlite3_bind_int64(property, 2, p.first);
            sqlite3_bind_text(property, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            ok = ok && run(property);
        }
    }
    sqlite3_finalize(item);
    sqlite3_finalize(property);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
