// The contacts application over <root>/.system/contacts.db: table "items" (oid, picture) in oid
// order and table "properties" (oid, propid, value), one row per string property of an item.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/phone/com_object.h"
#include "platform/phone/device_database.h"
#include "platform/phone/poom.h"
#include "platform/utf8.h"

const CLSID CLSID_Application = {0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
const IID IID_IPOutlookApp = {0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
const IID IID_IPOutlookApp2 = {0xAF7D0DC7, 0x3D35, 0x424B, {0xAA, 0x60, 0x27, 0xA3, 0x8B, 0x8B, 0x62, 0x9E}};
const IID IID_IPOlItems2 = {0x6E3DBE90, 0x5411, 0x11D3, {0x8F, 0x39, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};

namespace {

// AUTOINCREMENT keeps the oid of a removed item from being given out again, so an oid held by a
// caller cannot come to mean another contact. The second key allows one value per property of an
// item. No foreign key links the tables, so whoever deletes an item must delete its properties
// too.
constexpr char SCHEMA[] =
    "CREATE TABLE IF NOT EXISTS items (oid INTEGER PRIMARY KEY AUTOINCREMENT, picture BLOB);"
    "CREATE TABLE IF NOT EXISTS properties (oid INTEGER NOT NULL, propid INTEGER NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY (oid, propid))";

std::string database_path() { return device_system_dir() + "/contacts.db"; }

// Lets the contact_db functions answer "not found" for a device without contacts, instead of
// failing or creating a database.
bool database_exists() { return device_database_exists(database_path()); }

// A prepared statement, finalized with its scope.
class Statement {
public:
    // A null connection or SQL that cannot be prepared leaves the statement null. Callers test for
    // that before they bind or step.
    Statement(sqlite3* db, const char* sql) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    // Finalizing a null statement does nothing, so a failed one needs no special case.
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    void bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy at once, so a temporary such as the
        // result of to_utf8 may be bound.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, const std::vector<BYTE>* bytes) {
        // A null pointer stores SQL NULL, which reads back as an item without a picture.
        if (!bytes)
            sqlite3_bind_null(statement_, index);
        else
            sqlite3_bind_blob64(statement_, index, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(statement_); }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// One connection; a read-only one is not made when the database is missing.
class Database : public DeviceDatabase {
public:
    explicit Database(bool create) : DeviceDatabase(database_path(), create, SCHEMA) {}

    bool exec(const char* sql) { return sqlite3_exec(get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool item_ids(std::vector<CEOID>& oids) {
        Statement select(get(), "SELECT oid FROM items ORDER BY oid");
        if (!select)
            return false;
        int step = SQLITE_ROW;
        while ((step = select.step()) == SQLITE_ROW)
            oids.push_back(static_cast<CEOID>(sqlite3_column_int64(select.get(), 0)));
        // The loop also ends on an error. The list is complete if the last step was SQLITE_DONE;
        // otherwise the ids collected so far must not be used.
        return step == SQLITE_DONE;
    }

    // The item's properties and, when asked, its picture; found says whether it exists.
    bool read(CEOID oid, ContactItemRecord& record, bool with_picture, bool& found) {
        found = false;
        // The first column tells whether there is a picture, so has_picture is set even when the
        // caller does not want the bytes.
        Statement item(get(), "SELECT picture IS NOT NULL, picture FROM items WHERE oid = ?1");
        if (!item)
            return false;
        item.bind(1, oid);
        const int step = item.step();
        // No row is a good answer: the result is true and found stays false. Any other outcome is
        // a database error and gives false.
        if (step != SQLITE_ROW)
            return step == SQLITE_DONE;
        record = {};
        record.oid = oid;
        record.has_picture = sqlite3_column_int(item.get(), 0) != 0;
        if (record.has_picture && with_picture) {
            // The pointer belongs to the statement, so the bytes are copied while it still stands
            // on this row. An empty blob gives a null pointer and a length of 0, which makes an
            // empty picture.
            const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(item.get(), 1));
            record.picture.assign(bytes, bytes + sqlite3_column_bytes(item.get(), 1));
        }
        Statement properties(get(), "SELECT propid, value FROM properties WHERE oid = ?1 ORDER BY propid");
        if (!properties)
            return false;
        properties.bind(1, oid);
        int row = SQLITE_ROW;
        while ((row = properties.step()) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(properties.get(), 1));
            record.properties.emplace_back(static_cast<CEPROPID>(sqlite3_column_int64(properties.get(), 0)),
                                           from_utf8(text ? text : ""));
        }
        if (row != SQLITE_DONE)
            return false;
        // Set last, so that an item whose properties could not be read completely is not reported
        // as found.
        found = true;
        return true;
    }

    // S_OK, E_ITEM_NOT_FOUND or E_FAIL.
    HRESULT read_item(CEOID oid, ContactItemRecord& record, bool with_picture) {
        bool found = false;
        // A connection that could not be opened, for instance because there is no database yet,
        // answers E_FAIL and not E_ITEM_NOT_FOUND.
        if (!*this || !read(oid, record, with_picture, found))
            return E_FAIL;
        return found ? S_OK : E_ITEM_NOT_FOUND;
    }
};

// The answer block of a property read: the records, then the strings they point into.
HRESULT answer_properties(const ContactItemRecord& record, const CEPROPID* ids, ULONG flags, WORD count,
                          CEPROPVAL** buffer, ULONG* size, HANDLE heap) {
    if (!ids || !buffer || !size || count == 0)
        return E_INVALIDARG;
    // Answers null for a property the item lacks. The pointer leads into the record, which has to
    // outlive its use.
    auto value_of = [&](CEPROPID id) -> const std::u16string* {
        for (const ContactProperty& property : record.properties)
            if (property.first == id)
                return &property.second;
        return nullptr;
    };
    // The size is worked out before anything is written. For two ids of which one has the value
    // "Anna", it is two records plus 5 characters of 2 bytes, so 10 bytes of text. An id asked for
    // twice is counted twice, because the loop below writes its text twice.
    std::size_t bytes = std::size_t{count} * sizeof(CEPROPVAL);
    for (WORD i = 0; i < count; ++i)
        if (const std::u16string* value = value_of(ids[i]))
            bytes += (value->size() + 1) * sizeof(char16_t);
    // The size is handed back in a ULONG, so a larger block could not be described.
    if (bytes > 0xFFFFFFFFu)
        return E_OUTOFMEMORY;
    // A block of the caller's that is large enough is filled in place. A missing or short one is
    // replaced if the flags allow it, and the caller then owns the new block on the heap it
    // passed.
    if (!*buffer || *size < bytes) {
        if (!(flags & CEDB_ALLOWREALLOC))
            return E_INSUFFICIENT_BUFFER;
        // The answer goes to a local pointer first: on failure the caller's block is still valid
        // and its pointer and size are unchanged.
        void* grown = HeapReAlloc(heap, 0, *buffer, bytes);
        if (!grown)
            return E_OUTOFMEMORY;
        *buffer = static_cast<CEPROPVAL*>(grown);
        *size = static_cast<ULONG>(bytes);
    }
    CEPROPVAL* values = *buffer;
    // The strings start right behind the last record. They are part of the same block and are
    // freed with it.
    auto* text = reinterpret_cast<char16_t*>(values + count);
    for (WORD i = 0; i < count; ++i) {
        values[i] = {};
        values[i].propid = ids[i];
        // The oid is a number kept in the item itself, not a string property, so it is answered
        // without a search.
        if (ids[i] == PIMPR_OID) {
            values[i].val.ulVal = record.oid;
            continue;
        }
        const std::u16string* value = value_of(ids[i]);
        if (!value) {
            // A missing property is marked in its own record and the call still succeeds, so
            // callers must check the flag of each record before using its value.
            values[i].wFlags = CEDB_PROPNOTFOUND;
            continue;
        }
        std::memcpy(text, value->c_str(), (value->size() + 1) * sizeof(char16_t));
        values[i].val.lpwstr = text;
        // The length counts bytes with the terminator, so "Anna" gives 10. The field is 16 bits
        // wide: a text of 40000 characters needs 80002 bytes and is reported as 65535, though it
        // is copied in full.
        values[i].wLenData = static_cast<WORD>(std::min<std::size_t>((value->size() + 1) * 2, 0xFFFF));
        text += value->size() + 1;
    }
    return S_OK;
}

// A picture's bytes as a stream.
class MemoryStream : public ComObject<IStream> {
public:
    explicit MemoryStream(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return answer_for(iid, object, IID_IStream); }
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (!buffer && size)
            return E_POINTER;
        // next_ does not pass the end, so the subtraction cannot wrap. With 10 bytes, two reads of
        // 8 give 8 with S_OK and then 2 with S_FALSE; a further one gives 0 with S_FALSE.
        const std::size_t count = std::min<std::size_t>(size, bytes_.size() - next_);
        if (count)
            std::memcpy(buffer, bytes_.data() + next_, count);
        next_ += count;
        if (read)
            *read = static_cast<ULONG>(count);
        return count == size ? S_OK : S_FALSE;
    }

private:
    std::vector<BYTE> bytes_;
    std::size_t next_ = 0;
};

// Keeps the oid alone and reads the database anew at each call. Changes made elsewhere are
// therefore seen, and an item removed in the meantime answers E_ITEM_NOT_FOUND.
class Item : public ComObject<IItem> {
public:
    explicit Item(CEOID oid) : oid_(oid) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return answer_for(iid, object); }

    HRESULT GetProps(const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** buffer, ULONG* size,
                     HANDLE heap) override {
        ContactItemRecord record;
        const HRESULT read = read_item(false, record);
        return FAILED(read) ? read : answer_properties(record, ids, flags, count, buffer, size, heap);
    }

    HRESULT OpenProperty(CEPROPID id, DWORD access, IStream** stream) override {
        if (!stream)
            return E_POINTER;
        *stream = nullptr;
        // The picture is the one property offered as a stream, and for reading only.
        if (id != PIMPR_PICTURE || access != OLF_READ)
            return E_INVALIDARG;
        ContactItemRecord record;
        const HRESULT read = read_item(true, record);
        if (FAILED(read))
            return read;
        // An item that exists but has no picture gives the same answer as a missing item.
        if (!record.has_picture)
            return E_ITEM_NOT_FOUND;
        *stream = new MemoryStream(std::move(record.picture));
        return S_OK;
    }

private:
    HRESULT read_item(bool with_picture, ContactItemRecord& record) const {
        Database db(false);
        return db.read_item(oid_, record, with_picture);
    }

    CEOID oid_;
};

// The folder's items as they stood when the collection was taken, read over one connection.
class ItemCollection : public ComObject<IPOutlookItemCollection>, public IPOlItems2 {
public:
    explicit ItemCollection(std::vector<CEOID> oids) : oids_(std::move(oids)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // The second interface lies at another address within the object, so it needs its own
        // cast; answer_for would hand out the first base. A null object falls through to
        // answer_for, which reports it.
        if (object && iid == IID_IPOlItems2) {
            AddRef();
            *object = static_cast<IPOlItems2*>(this);
            return S_OK;
        }
        return answer_for(iid, object);
    }
    // Both bases declare the counting methods. These overrides send them to one counter, so a
    // reference taken through one interface may be released through the other.
    ULONG AddRef() override { return ComObject::AddRef(); }
    ULONG Release() override { return ComObject::Release(); }

    HRESULT get_Count(int* count) override {
        if (!count)
            return E_POINTER;
        *count = static_cast<int>(oids_.size());
        return S_OK;
    }

    HRESULT GetProps(int index, const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** buffer, ULONG* size,
                     HANDLE heap) override {
        // Positions start at 1: with three items, 1 to 3 are valid and 1 means the first id in the
        // list.
        if (index < 1 || static_cast<std::size_t>(index) > oids_.size())
            return E_INVALIDARG;
        ContactItemRecord record;
        // The list of ids is fixed but the values are read now, so an item deleted since then
        // still counts and answers E_ITEM_NOT_FOUND.
        const HRESULT read = db_.read_item(oids_[static_cast<std::size_t>(index) - 1], record, false);
        return FAILED(read) ? read : answer_properties(record, ids, flags, count, buffer, size, heap);
    }

private:
    std::vector<CEOID> oids_;
    Database db_{false};
};

class ContactsFolder : public ComObject<IFolder> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override { return answer_for(iid, object); }
    HRESULT get_Items(IPOutlookItemCollection** items) override {
        if (!items)
            return E_POINTER;
        *items = nullptr;
        // This connection serves for the list of ids and closes on return. The collection opens
        // its own.
        Database db(false);
        std::vector<CEOID> oids;
        if (!db || !db.item_ids(oids))
            return E_FAIL;
        *items = new ItemCollection(std::move(oids));
        return S_OK;
    }
};

class Application : public ComObject<IPOutlookApp2> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return answer_for(iid, object, IID_IPOutlookApp, IID_IPOutlookApp2);
    }
    // The database is looked for at every read, so that one made after the logon is seen.
    HRESULT Logon(HWND) override {
        // Touches no database; it just opens the way for the two methods that check this flag.
        logged_on_ = true;
        return S_OK;
    }
    HRESULT Logoff() override {
        logged_on_ = false;
        return S_OK;
    }
    HRESULT GetDefaultFolder(int folder, IFolder** result) override {
        if (!result)
            return E_POINTER;
        *result = nullptr;
        if (!logged_on_)
            return E_FAIL;
        if (folder != olFolderContacts)
            return E_INVALIDARG;
        *result = new ContactsFolder;
        return S_OK;
    }
    HRESULT GetItemFromOidEx(CEOID oid, DWORD, IItem** item) override {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        if (!logged_on_)
            return E_FAIL;
        Database db(false);
        ContactItemRecord record;
        // Reads the item to make sure it exists before an object is made for it. The record is
        // then dropped, since Item reads for itself.
        const HRESULT read = db.read_item(oid, record, false);
        if (FAILED(read))
            return read;
        *item = new Item(oid);
        return S_OK;
    }

private:
    bool logged_on_ = false;
};

// Refuses properties that are not strings, and ids that appear twice, which would break the key of
// the properties table. contact_db_add calls it before it opens the database, so bad input does
// not create one.
bool string_properties(const std::vector<ContactProperty>& properties) {
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (PROP_TYPE(properties[i].first) != CEVT_LPWSTR)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (properties[j].first == properties[i].first)
                return false;
    }
    return true;
}

bool run_with_oid(Database& db, const char* sql, CEOID oid, const std::vector<BYTE>* picture = nullptr) {
    Statement statement(db.get(), sql);
    if (!statement)
        return false;
    statement.bind(1, oid);
    // The second parameter is bound where the SQL has one; the DELETE statements do not.
    if (std::strstr(sql, "?2"))
        statement.bind(2, picture);
    // A statement that matches no row also ends in SQLITE_DONE. Callers that need to know ask
    // sqlite3_changes.
    return statement.step() == SQLITE_DONE;
}

}  // namespace

HRESULT create_contacts_application(REFIID iid, void** object) { return hand_out<Application>(iid, object); }

bool contact_db_add(const std::vector<ContactProperty>& properties, const std::vector<BYTE>* picture, CEOID& oid) {
    if (!string_properties(properties))
        return false;
    Database db(true);
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here and not
    // halfway through the inserts.
    if (!db || !db.exec("BEGIN IMMEDIATE"))
        return false;
    Statement item(db.get(), "INSERT INTO items (picture) VALUES (?1)");
    bool done = static_cast<bool>(item);
    if (done) {
        item.bind(1, picture);
        done = item.step() == SQLITE_DONE;
    }
    // Must be read before the properties are inserted, because each of those inserts replaces the
    // last row id.
    const std::int64_t row = sqlite3_last_insert_rowid(db.get());
    // An oid has to fit in 32 bits. A larger row id ends in the rollback below.
    done = done && row > 0 && row <= 0xFFFFFFFFll;
    for (std::size_t i = 0; done && i < properties.size(); ++i) {
        Statement insert(db.get(), "INSERT INTO properties (oid, propid, value) VALUES (?1, ?2, ?3)");
        done = static_cast<bool>(insert);
        if (done) {
            insert.bind(1, row);
            insert.bind(2, properties[i].first);
            insert.bind(3, to_utf8(properties[i].second));
            done = insert.step() == SQLITE_DONE;
        }
    }
    // One failed insert undoes the item and the properties already written, so no partial contact
    // remains.
    if (!done) {
        db.exec("ROLLBACK");
        return false;
    }
    // Set before the commit is known to have worked, so the caller may use it only when the result
    // is true.
    oid = static_cast<CEOID>(row);
    return db.exec("COMMIT");
}

bool contact_db_read(CEOID oid, ContactItemRecord& record, bool& found) {
    found = false;
    if (!database_exists())
        return true;
    Database db(false);
    return db && db.read(oid, record, true, found);
}

bool contact_db_set_picture(CEOID oid, const std::vector<BYTE>* picture, bool& found) {
    found = false;
    if (!database_exists())
        return true;
    // Opened for writing. The test above has already returned if there is no database, so none is
    // created just to find nothing.
    Database db(true);
    if (!db || !run_with_oid(db, "UPDATE items SET picture = ?2 WHERE oid = ?1", oid, picture))
        return false;
    // The count covers the rows that matched, even if the new picture equals the old one, so 0
    // means there is no such item.
    found = sqlite3_changes(db.get()) > 0;
    return true;
}

bool contact_db_remove(CEOID oid, bool& found) {
    found = false;
    if (!database_exists())
        return true;
    Database db(true);
    // Both deletions share one transaction, so no properties are left without their item.
    if (!db || !db.exec("BEGIN IMMEDIATE"))
        return false;
    const bool removed = run_with_oid(db, "DELETE FROM items WHERE oid = ?1", oid);
    // Read before the next DELETE, which replaces the count with its own.
    found = removed && sqlite3_changes(db.get()) > 0;
    // The properties are deleted even if no item matched; that is no error, and found stays false.
    if (!removed || !run_with_oid(db, "DELETE FROM properties WHERE oid = ?1", oid)) {
        db.exec("ROLLBACK");
        return false;
    }
    return db.exec("COMMIT");
}
