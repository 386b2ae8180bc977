// Message stores over <root>/.system/stores.db: table "stores" (position, name), read in
// position order. Entry ids are the 8 bytes "ORVS" and the position, little-endian.
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/case_map.h"
#include "platform/device.h"
#include "platform/phone/device_database.h"
#include "platform/phone/mapi.h"
#include "platform/utf8.h"

namespace {

// Serves the device's store list through the messaging interface and lets the device side edit it.
// Database opens a connection for each operation; read_stores loads the whole list, from which
// sessions build tables and open stores by entry id. Results go out as single heap blocks that
// MAPIFreeBuffer or FreeProws releases. MAPIInitialize must succeed before MAPILogonEx, and the
// count they share is the only state kept in memory between calls, apart from the objects handed
// out.
constexpr char SCHEMA[] = "CREATE TABLE IF NOT EXISTS stores (position INTEGER PRIMARY KEY, name TEXT NOT NULL)";
constexpr BYTE ENTRY_MAGIC[4] = {'O', 'R', 'V', 'S'};
constexpr ULONG ENTRY_SIZE = 8;

struct Store {
    std::int64_t position;
    std::u16string name;
};

std::string database_path() { return device_system_dir() + "/stores.db"; }

bool database_exists() { return device_database_exists(database_path()); }

// One connection for one piece of work.
class Database : public DeviceDatabase {
public:
    explicit Database(bool create) : DeviceDatabase(database_path(), create, SCHEMA) {}

    // Appends to the vector, and may leave some rows in it when a step fails, so the contents
    // count only if the answer is true.
    bool read(std::vector<Store>& stores) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(get(), "SELECT position, name FROM stores ORDER BY position", -1, &statement, nullptr) !=
            SQLITE_OK)
            return false;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            // The text belongs to SQLite and lasts until the next step, so it is converted at
            // once. A null column becomes an empty name.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            stores.push_back({sqlite3_column_int64(statement, 0), from_utf8(text ? text : "")});
        }
        sqlite3_finalize(statement);
        return step == SQLITE_DONE;
    }

    // The statement must have exactly one parameter, ?1, which takes the name. True means it ran
    // to its end, not that it changed a row; changes() tells that.
    bool run(const char* sql, const std::u16string& name) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(get(), sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        const std::string text = to_utf8(name);
        sqlite3_bind_text(statement, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    }

    // Counts the rows of the latest change on this connection, so ask the same object right after
    // run.
    int changes() const { return sqlite3_changes(get()); }
};

// Guards the count below and nothing else; database work is done without it.
std::mutex g_mutex;
int g_initialised = 0;

// Every answer is one block from std::malloc, freed by MAPIFreeBuffer.
template <class T>
T* allocate(std::size_t bytes) {
    return static_cast<T*>(std::calloc(1, bytes));
}

// The row of one store: its entry id and its name, in one block.
SPropValue* store_row(const Store& store) {
    // For "SMS" the name takes (3 + 1) * 2 = 8 bytes. The block holds two properties, then the 8
    // bytes of the entry id, then the name, and both properties point into it, so freeing the
    // block frees them all.
    const std::size_t name_bytes = (store.name.size() + 1) * sizeof(char16_t);
    auto* props = allocate<SPropValue>(2 * sizeof(SPropValue) + ENTRY_SIZE + name_bytes);
    if (!props)
        return nullptr;
    BYTE* entry = reinterpret_cast<BYTE*>(props + 2);
    std::memcpy(entry, ENTRY_MAGIC, sizeof ENTRY_MAGIC);
    // Writes the low 32 bits of the position, lowest byte first: 258 becomes 02 01 00 00.
    // OpenMsgStore reads it back in the same order.
    for (int i = 0; i < 4; ++i)
        entry[4 + i] = static_cast<BYTE>(static_cast<std::uint64_t>(store.position) >> (8 * i));
    auto* name = reinterpret_cast<char16_t*>(entry + ENTRY_SIZE);
    std::memcpy(name, store.name.c_str(), name_bytes);
    props[0].ulPropTag = PR_ENTRYID;
    props[0].Value.bin = {ENTRY_SIZE, entry};
    props[1].ulPropTag = PR_DISPLAY_NAME;
    props[1].Value.lpszW = name;
    return props;
}

// A snapshot taken when the table was asked for: stores added or removed later do not show. There
// is no reference count, so the first Release ends the object.
class StoresTable : public IMAPITable {
public:
    explicit StoresTable(std::vector<Store> stores) : stores_(std::move(stores)) {}

    HRESULT QueryRows(LONG row_count, ULONG, SRowSet** rows) override {
        if (!rows || row_count <= 0)
            return E_INVALIDARG;
        // The cursor never passes the end, so the subtraction cannot wrap. With three stores and
        // the cursor at 2, asking for 10 rows gives one, and the next call gives an empty set with
        // S_OK.
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(row_count), stores_.size() - next_);
        auto* set = allocate<SRowSet>(sizeof(SRowSet) + count * sizeof(SRow));
        if (!set)
            return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < count; ++i) {
            SPropValue* props = store_row(stores_[next_ + i]);
            if (!props) {
                FreeProws(set);
                return E_OUTOFMEMORY;
            }
            set->aRow[i] = {0, 2, props};
            // Raised row by row, so that if a later row cannot be allocated, FreeProws frees just
            // the ones already built.
            set->cRows = static_cast<ULONG>(i + 1);
        }
        // Moved only after all rows are built; a call that runs out of memory leaves the cursor
        // where it was.
        next_ += count;
        *rows = set;
        return S_OK;
    }
    ULONG Release() override {
        delete this;
        return 0;
    }

private:
    std::vector<Store> stores_;
    std::size_t next_ = 0;
};

class MessageStore : public IMsgStore {
public:
    explicit MessageStore(std::u16string name) : name_(std::move(name)) {}

    // Answers exactly one request, a single PR_DISPLAY_NAME tag. The name lies behind the property
    // in the same block, so one MAPIFreeBuffer frees both.
    HRESULT GetProps(const SPropTagArray* tags, ULONG, ULONG* count, SPropValue** props) override {
        if (!tags || !count || !props || tags->cValues != 1 || tags->aulPropTag[0] != PR_DISPLAY_NAME)
            return E_INVALIDARG;
        const std::size_t name_bytes = (name_.size() + 1) * sizeof(char16_t);
        auto* value = allocate<SPropValue>(sizeof(SPropValue) + name_bytes);
        if (!value)
            return E_OUTOFMEMORY;
        auto* name = reinterpret_cast<char16_t*>(value + 1);
        std::memcpy(name, name_.c_str(), name_bytes);
        value->ulPropTag = PR_DISPLAY_NAME;
        value->Value.lpszW = name;
        *count = 1;
        *props = value;
        return S_OK;
    }
    ULONG Release() override {
        delete this;
        return 0;
    }

private:
    std::u16string name_;
};

bool read_stores(std::vector<Store>& stores) {
    Database db(false);
    return db && db.read(stores);
}

// Holds no connection and no list: each call reads the database again, so a session sees changes
// made since logon.
class Session : public IMAPISession {
public:
    HRESULT GetMsgStoresTable(ULONG, IMAPITable** table) override {
        if (!table)
            return E_INVALIDARG;
        std::vector<Store> stores;
        if (!read_stores(stores))
            return MAPI_E_NOT_INITIALIZED;
        *table = new StoresTable(std::move(stores));
        return S_OK;
    }
    HRESULT OpenMsgStore(ULONG_PTR, ULONG entry_size, const BYTE* entry_id, const void*, ULONG,
                         IMsgStore** store) override {
        // The size is tested before the bytes, so the comparison and the loop below stay within
        // the 8 bytes of an entry id.
        if (!store || !entry_id || entry_size != ENTRY_SIZE || std::memcmp(entry_id, ENTRY_MAGIC, 4) != 0)
            return E_INVALIDARG;
        std::int64_t position = 0;
        for (int i = 0; i < 4; ++i)
            position |= static_cast<std::int64_t>(entry_id[4 + i]) << (8 * i);
        std::vector<Store> stores;
        if (!read_stores(stores))
            return MAPI_E_NOT_INITIALIZED;
        for (const Store& candidate : stores)
            if (candidate.position == position) {
                *store = new MessageStore(candidate.name);
                return S_OK;
            }
        return MAPI_E_NOT_FOUND;
    }
    HRESULT Logoff(ULONG_PTR, ULONG, ULONG) override { return S_OK; }
    ULONG Release() override {
        delete this;
        return 0;
    }
};

}  // namespace

HRESULT MAPIInitialize(LPVOID) {
    if (!database_exists())
        return MAPI_E_NOT_INITIALIZED;
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_initialised;
    return S_OK;
}

void MAPIUninitialize() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // An extra call is ignored rather than taking the count below 0, which would spoil the next
    // MAPIInitialize.
    if (g_initialised > 0)
        --g_initialised;
}

HRESULT MAPILogonEx(ULONG_PTR, LPWSTR, LPWSTR, ULONG, IMAPISession** session) {
    if (!session)
        return E_INVALIDARG;
    *session = nullptr;
    {
        // The lock covers only the count. The database is looked for again afterwards because it
        // may have gone since MAPIInitialize, and that case has its own error.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_initialised == 0)
            return MAPI_E_NOT_INITIALIZED;
    }
    if (!database_exists())
        return MAPI_E_LOGON_FAILED;
    *session = new Session;
    return S_OK;
}

ULONG MAPIFreeBuffer(LPVOID buffer) {
    std::free(buffer);
    return 0;
}

void FreeProws(SRowSet* rows) {
    if (!rows)
        return;
    // Each row's properties are a block of their own, so they go before the set that points to
    // them.
    for (ULONG i = 0; i < rows->cRows; ++i)
        std::free(rows->aRow[i].lpProps);
    std::free(rows);
}

bool message_store_names(std::vector<std::u16string>& names) {
    std::vector<Store> stores;
    if (!read_stores(stores))
        return false;
    for (const Store& store : stores)
        names.push_back(store.name);
    return true;
}

bool message_store_add(const std::u16string& name) {
    // Creates the database if needed, so adding the first store is also what makes MAPIInitialize
    // succeed.
    Database db(true);
    std::vector<Store> stores;
    if (!db || !db.read(stores))
        return false;
    for (const Store& store : stores)
        if (fold_case(store.name) == fold_case(name))
            return true;
    // No position is given, so SQLite assigns one above the largest in the table and the new store
    // goes to the end of the list.
    return db.run("INSERT INTO stores (name) VALUES (?1)", name);
}

bool message_store_remove(const std::u16string& name, bool& removed) {
    removed = false;
    std::vector<Store> stores;
    // Tested before opening, because opening with true would create the database just to remove
    // nothing from it. A missing list or an unlisted name is a success with removed false.
    if (!database_exists())
        return true;
    Database db(true);
    if (!db || !db.read(stores))
        return false;
    for (const Store& store : stores)
        if (fold_case(store.name) == fold_case(name)) {
            // Names are unique without regard to case, so the first match is the one.
            if (!db.run("DELETE FROM stores WHERE position = (SELECT position FROM stores WHERE name = ?1 LIMIT 1)",
                        store.name))
                return false;
            removed = db.changes() > 0;
            return true;
        }
    return true;
}
