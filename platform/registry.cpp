// The registry in SQLite: keys(id, parent, name, folded) with the roots as keys of parent 0, and
// vals(key, name, folded, type, data). "folded" is the name in lower case, so that lookups ignore
// case while the stored name keeps its own. Every statement is parameterised.
#include "platform/registry.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/case_map.h"
#include "platform/device.h"
#include "platform/utf8.h"

namespace {

constexpr std::size_t MAX_NAME_LENGTH = 255;
// How long one registry call waits for another process's lock before it answers ERROR_BUSY.
constexpr auto LOCK_WAIT = std::chrono::milliseconds(2000);

const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " folded TEXT NOT NULL, UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, folded));";

struct OpenKey {
    sqlite3_int64 id;
    REGSAM access;
};

struct Value {
    DWORD type;
    std::vector<BYTE> data;
};

// Answers of reads, kept while the database stays as it was. Every commit, of this process or of
// any other, rewrites the header of the WAL index (the shared memory SQLite keeps beside the
// database, whose layout SQLite documents), so while the header's bytes are the ones seen when the
// answers were read, the answers still hold. Comparing them costs nanoseconds, where a query (or
// asking SQLite for its data version) costs microseconds. Without a header to watch, every call
// starts empty.
class ReadCache {
public:
    // Watches the WAL index of the database (which must be in WAL mode and read once).
    void attach(sqlite3* db) {
        clear();
        header_ = nullptr;
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
            return;
        void volatile* region = nullptr;
        if (file->pMethods->xShmMap(file, 0, WAL_INDEX_REGION, 0, &region) != SQLITE_OK || !region)
            return;
        const auto* header = static_cast<const volatile std::uint32_t*>(region);
        if (header[0] == WAL_INDEX_VERSION)
            header_ = header;
    }
    void detach() {
        clear();
        header_ = nullptr;
    }
    // Empties the cache when anything may have been committed since its answers were read.
    void revalidate() {
        if (!header_) {
            clear();
            return;
        }
        std::array<std::uint32_t, HEADER_WORDS> now;
        for (std::size_t i = 0; i < now.size(); ++i)
            now[i] = header_[i];
        if (watching_ && now == seen_)
            return;
        clear();
        seen_ = now;
        watching_ = true;
    }
    void clear() {
        keys.clear();
        values.clear();
        existing.clear();
        passing.reset();
        watching_ = false;
    }
    // Drops everything when a table grows past its bound (a program walking a large tree).
    template <class Map>
    static void bound(Map& map) {
        if (map.size() >= MAX_ENTRIES)
            map.clear();
    }

    // (parent id, sub key as given) -> the key's id, or none when it does not exist.
    std::unordered_map<std::u16string, std::optional<sqlite3_int64>> keys;
    // (key id, value name as given) -> the value, or none when it does not exist.
    std::unordered_map<std::u16string, std::optional<Value>> values;
    std::unordered_map<sqlite3_int64, bool> existing;
    // A value too large to keep, held for the one call that reads it.
    std::optional<Value> passing;
    static constexpr std::size_t MAX_VALUE_BYTES = 4096;

private:
    static constexpr int WAL_INDEX_REGION = 32768;
    static constexpr std::uint32_t WAL_INDEX_VERSION = 3007000;
    static constexpr std::size_t HEADER_WORDS = 24;  // both copies of the 48-byte header
    static constexpr std::size_t MAX_ENTRIES = 4096;

    const volatile std::uint32_t* header_ = nullptr;
    std::array<std::uint32_t, HEADER_WORDS> seen_{};
    bool watching_ = false;
};

// The cache's key of a name below a key: the id's four 16-bit parts, then the name as given.
std::u16string cache_key(sqlite3_int64 id, const char16_t* name) {
    std::u16string key(4, u'\0');
    const auto bits = static_cast<std::uint64_t>(id);
    for (int i = 0; i < 4; ++i)
        key[static_cast<std::size_t>(i)] = static_cast<char16_t>(bits >> (16 * i));
    if (name)
        key += name;
    return key;
}

std::mutex g_mutex;
sqlite3* g_db = nullptr;
std::string g_db_root;
std::map<HKEY, OpenKey> g_open;
HKEY g_next_key = 0x100;
ReadCache g_cache;

bool is_root(HKEY key) { return key >= HKEY_CLASSES_ROOT && key <= HKEY_USERS; }

const char* root_name(HKEY key) {
    static const char* const names[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
    return names[key - HKEY_CLASSES_ROOT];
}

std::string folded(const std::u16string& name) { return to_utf8(fold_case(name)); }

// One prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : prepared_(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr)) {}
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, sqlite3_int64 value) {
        if (statement_)
            sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    Statement& bind(int index, const std::string& text) {
        if (statement_)
            sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind_blob(int index, const void* data, std::size_t size) {
        if (statement_)
            sqlite3_bind_blob(statement_, index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error (the statement's own when it could not be prepared).
    int step() {
        if (!statement_)
            return prepared_ == SQLITE_OK ? SQLITE_ERROR : prepared_;
        return sqlite3_step(statement_);
    }
    sqlite3_int64 integer(int column) { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) {
        const auto* data = sqlite3_column_text(statement_, column);
        return data ? std::string(reinterpret_cast<const char*>(data),
                                  static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }
    std::vector<BYTE> blob(int column) {
        const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(statement_, column));
        const int size = sqlite3_column_bytes(statement_, column);
        return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    int prepared_;
};

// The registry's answer to a failed SQLite call; fallback for failures of the medium and the like.
LONG error_of(int result, LONG fallback) {
    switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_BADDB;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOMEM: return ERROR_OUTOFMEMORY;
    default: return fallback;
    }
}

// Every call of the registry waits for other processes' locks until one deadline, set when it
// first finds a lock taken, so that no call waits longer than LOCK_WAIT in all.
std::optional<std::chrono::steady_clock::time_point> g_deadline;

bool before_deadline() {
    const auto now = std::chrono::steady_clock::now();
    if (!g_deadline)
        g_deadline = now + LOCK_WAIT;
    return now < *g_deadline;
}

int wait_for_lock(void*, int) {
    if (!before_deadline())
        return 0;
    usleep(1000);
    return 1;
}

// Runs a statement without rows. Busy answers are tried again until the deadline: SQLite does not
// call its busy handler for every kind of lock (a change of journal mode, recovery of the WAL).
int execute(const char* sql) {
    for (;;) {
        const int result = sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr);
        if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) || !before_deadline())
            return result;
        usleep(1000);
    }
}

// Copies what the WAL holds into the database, as far as no reader keeps it, so that the file
// alone holds every write.
void checkpoint() { sqlite3_wal_checkpoint_v2(g_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

void close_database() {
    g_cache.detach();
    if (g_db) {
        checkpoint();
        sqlite3_close_v2(g_db);
    }
    g_db = nullptr;
}

// A process that ends normally closes the registry, so that its writes leave the WAL.
void close_at_exit() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deadline.reset();
    close_database();
}

// Opens the database of the current device (again for a new root). Commits are synchronised in
// full: registry writes are rare, and one reported done must survive a power cut. Only the keys
// that opening by the create call makes on the way are committed without (KeyCreation).
LONG open_database() {
    const std::string root = device_root();
    if (g_db && root == g_db_root)
        return ERROR_SUCCESS;
    close_database();
    if (root != g_db_root)
        g_open.clear();
    g_db_root.clear();
    static const bool closing_registered = std::atexit(close_at_exit) == 0;
    (void)closing_registered;
    device_system_dir();  // the folder of the database
    int result = sqlite3_open_v2(registry_file().c_str(), &g_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_busy_handler(g_db, wait_for_lock, nullptr);
        for (const char* setup : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", SCHEMA})
            if (result == SQLITE_OK)
                result = execute(setup);
    }
    if (result != SQLITE_OK) {
        close_database();
        return error_of(result, ERROR_BADDB);
    }
    g_db_root = root;
    g_cache.attach(g_db);
    return ERROR_SUCCESS;
}

// How a transaction's commit reaches the medium. Every read of a setting opens its key with the
// create call, so a first start creates keys before anything else. A power cut may take such a
// commit, leaving the registry as it was before it, whole: the next open creates the keys again.
// A full commit after it synchronises the whole WAL up to itself, so the keys of any value written
// later are kept with it.
enum class Commit { full, key_creation };

// A short write transaction, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Commit kind = Commit::full)
        : relaxed_(kind == Commit::key_creation && execute("PRAGMA synchronous=NORMAL") == SQLITE_OK),
          begun_(execute("BEGIN IMMEDIATE")),
          open_(begun_ == SQLITE_OK) {}
    ~Transaction() {
        if (open_)
            execute("ROLLBACK");
        if (relaxed_)
            execute("PRAGMA synchronous=FULL");
    }
    // ERROR_SUCCESS when the transaction began.
    LONG error() const { return open_ ? ERROR_SUCCESS : error_of(begun_, ERROR_CANTWRITE); }
    LONG commit() {
        open_ = false;
        const int result = execute("COMMIT");
        if (result == SQLITE_OK)
            return ERROR_SUCCESS;
        execute("ROLLBACK");
        return error_of(result, ERROR_CANTWRITE);
    }

private:
    bool relaxed_;
    int begun_;
    bool open_;
};

// The answer of a step that looks for one row: success on a row, missing when there is none.
LONG row_found(int step, LONG missing) {
    if (step == SQLITE_ROW)
        return ERROR_SUCCESS;
    return step == SQLITE_DONE ? missing : error_of(step, ERROR_CANTREAD);
}

// The answer of a step that changes rows.
LONG changed(int step) { return step == SQLITE_DONE ? ERROR_SUCCESS : error_of(step, ERROR_CANTWRITE); }

// The key below parent of that folded name: ERROR_FILE_NOT_FOUND when there is none.
LONG child_key(sqlite3_int64 parent, const std::string& folded_name, sqlite3_int64& id) {
    Statement find(g_db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    const LONG error = row_found(find.bind(1, parent).bind(2, folded_name).step(), ERROR_FILE_NOT_FOUND);
    if (error == ERROR_SUCCESS)
        id = find.integer(0);
    return error;
}

LONG insert_key(sqlite3_int64 parent, const std::string& name, const std::string& folded_name, sqlite3_int64& id) {
    Statement insert(g_db, "INSERT INTO keys(parent, name, folded) VALUES (?1, ?2, ?3)");
    const LONG error = changed(insert.bind(1, parent).bind(2, name).bind(3, folded_name).step());
    if (error == ERROR_SUCCESS)
        id = sqlite3_last_insert_rowid(g_db);
    return error;
}

// The key below parent of that name, created when it is missing (inside a transaction).
LONG child_or_new_key(sqlite3_int64 parent, const std::u16string& name, sqlite3_int64& id, bool& created) {
    const std::string folded_name = folded(name);
    const LONG error = child_key(parent, folded_name, id);
    if (error != ERROR_FILE_NOT_FOUND)
        return error;
    created = true;
    return insert_key(parent, to_utf8(name), folded_name, id);
}

LONG root_key(HKEY key, sqlite3_int64& id) {
    const std::u16string name = from_utf8(root_name(key));
    const LONG error = child_key(0, folded(name), id);
    if (error != ERROR_FILE_NOT_FOUND)
        return error;
    Transaction transaction(Commit::key_creation);
    if (const LONG begun = transaction.error(); begun != ERROR_SUCCESS)
        return begun;
    bool created = false;
    if (const LONG found = child_or_new_key(0, name, id, created); found != ERROR_SUCCESS)
        return found;
    return transaction.commit();
}

// The root's key, through the cache.
LONG cached_root_key(HKEY key, sqlite3_int64& id) {
    const std::u16string entry = cache_key(0, nullptr) + static_cast<char16_t>(key & 0xF);
    if (const auto cached = g_cache.keys.find(entry); cached != g_cache.keys.end() && cached->second) {
        id = *cached->second;
        return ERROR_SUCCESS;
    }
    const LONG error = root_key(key, id);
    if (error == ERROR_SUCCESS)
        g_cache.keys[entry] = id;
    return error;
}

// ERROR_SUCCESS while the key exists, ERROR_KEY_DELETED once it is gone, or why it cannot be told.
LONG key_state(sqlite3_int64 id) {
    if (const auto cached = g_cache.existing.find(id); cached != g_cache.existing.end())
        return cached->second ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    Statement find(g_db, "SELECT 1 FROM keys WHERE id = ?1");
    const LONG error = row_found(find.bind(1, id).step(), ERROR_KEY_DELETED);
    if (error == ERROR_SUCCESS || error == ERROR_KEY_DELETED) {
        ReadCache::bound(g_cache.existing);
        g_cache.existing[id] = error == ERROR_SUCCESS;
    }
    return error;
}

// The key a handle stands for; an error code when it does not.
LONG resolve(HKEY key, sqlite3_int64& id, REGSAM& access) {
    if (const LONG error = open_database(); error != ERROR_SUCCESS)
        return error;
    g_cache.revalidate();
    if (is_root(key)) {
        access = KEY_ALL_ACCESS;
        return cached_root_key(key, id);
    }
    const auto found = g_open.find(key);
    if (found == g_open.end())
        return ERROR_INVALID_HANDLE;
    if (const LONG error = key_state(found->second.id); error != ERROR_SUCCESS)
        return error;
    id = found->second.id;
    access = found->second.access;
    return ERROR_SUCCESS;
}

// The levels of a sub key path; false for a level that is too long.
bool split_sub_key(LPCWSTR sub_key, std::vector<std::u16string>& levels) {
    std::u16string level;
    for (const char16_t* c = sub_key ? sub_key : u"";; ++c) {
        if (*c == u'\\' || *c == 0) {
            if (!level.empty())
                levels.push_back(level);
            if (level.size() > MAX_NAME_LENGTH)
                return false;
            level.clear();
            if (*c == 0)
                return true;
        } else {
            level += *c;
        }
    }
}

HKEY add_open_key(sqlite3_int64 id, REGSAM access) {
    while (g_open.count(g_next_key) != 0 || g_next_key == 0 || is_root(g_next_key))
        ++g_next_key;
    g_open[g_next_key] = OpenKey{id, access};
    return g_next_key++;
}

std::string value_name(LPCWSTR name) { return to_utf8(name ? std::u16string(name) : std::u16string()); }
std::string value_folded(LPCWSTR name) { return folded(name ? std::u16string(name) : std::u16string()); }

// Copies data into a caller's buffer by the query rules: size needed in *size, ERROR_MORE_DATA
// when the buffer is too small (data untouched).
LONG copy_out(const std::vector<BYTE>& value, LPBYTE data, LPDWORD size) {
    const auto needed = static_cast<DWORD>(value.size());
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        std::memcpy(data, value.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer: length in characters without the zero.
LONG copy_name(const std::string& utf8, LPWSTR name, LPDWORD length) {
    if (!name || !length)
        return ERROR_INVALID_PARAMETER;
    const std::u16string wide = from_utf8(utf8);
    if (*length < wide.size() + 1)
        return ERROR_MORE_DATA;
    std::copy(wide.begin(), wide.end(), name);
    name[wide.size()] = 0;
    *length = static_cast<DWORD>(wide.size());
    return ERROR_SUCCESS;
}

// Runs call(key id, access) under the registry lock on the key a handle stands for; the
// handle's error when it stands for none.
template <class Call>
LONG on_key(HKEY key, Call call) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deadline.reset();
    sqlite3_int64 id = 0;
    REGSAM access = 0;
    if (const LONG error = resolve(key, id, access); error != ERROR_SUCCESS)
        return error;
    return call(id, access);
}

// The value of a key through the cache: out points at the value, or at none when it does not
// exist; an error when it cannot be read.
LONG find_value(sqlite3_int64 id, LPCWSTR name, const std::optional<Value>*& out) {
    const std::u16string entry = cache_key(id, name);
    if (const auto cached = g_cache.values.find(entry); cached != g_cache.values.end()) {
        out = &cached->second;
        return ERROR_SUCCESS;
    }
    Statement find(g_db, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
    const int step = find.bind(1, id).bind(2, value_folded(name)).step();
    if (const LONG error = row_found(step, ERROR_FILE_NOT_FOUND);
        error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        return error;
    std::optional<Value> value;
    if (step == SQLITE_ROW)
        value = Value{static_cast<DWORD>(find.integer(0)), find.blob(1)};
    if (value && value->data.size() > ReadCache::MAX_VALUE_BYTES) {
        out = &(g_cache.passing = std::move(value));
        return ERROR_SUCCESS;
    }
    ReadCache::bound(g_cache.values);
    out = &(g_cache.values[entry] = std::move(value));
    return ERROR_SUCCESS;
}

// The key below id that the levels of sub_key name, or ERROR_FILE_NOT_FOUND.
LONG find_sub_key_uncached(sqlite3_int64& id, LPCWSTR sub_key) {
    std::vector<std::u16string> levels;
    if (!split_sub_key(sub_key, levels))
        return ERROR_INVALID_PARAMETER;
    for (const std::u16string& level : levels)
        if (const LONG error = child_key(id, folded(level), id); error != ERROR_SUCCESS)
            return error;
    return ERROR_SUCCESS;
}

LONG find_sub_key(sqlite3_int64& id, LPCWSTR sub_key) {
    const std::u16string entry = cache_key(id, sub_key);
    if (const auto cached = g_cache.keys.find(entry); cached != g_cache.keys.end()) {
        if (!cached->second)
            return ERROR_FILE_NOT_FOUND;
        id = *cached->second;
        return ERROR_SUCCESS;
    }
    sqlite3_int64 found = id;
    const LONG error = find_sub_key_uncached(found, sub_key);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        return error;
    ReadCache::bound(g_cache.keys);
    g_cache.keys[entry] = error == ERROR_SUCCESS ? std::optional<sqlite3_int64>(found) : std::nullopt;
    id = found;
    return error;
}

// Every missing level of sub_key below id is created, in one transaction.
LONG create_sub_key(sqlite3_int64& id, LPCWSTR sub_key, bool& created) {
    std::vector<std::u16string> levels;
    if (!split_sub_key(sub_key, levels))
        return ERROR_INVALID_PARAMETER;
    Transaction transaction(Commit::key_creation);
    if (const LONG error = transaction.error(); error != ERROR_SUCCESS)
        return error;
    for (const std::u16string& level : levels)
        if (const LONG error = child_or_new_key(id, level, id, created); error != ERROR_SUCCESS)
            return error;
    return transaction.commit();
}

// Keys that exist are only looked up, so that opening one by the create call (as every read of
// a setting does) takes no write lock; a write transaction comes only for a missing level.
LONG find_or_create_sub_key(sqlite3_int64& id, LPCWSTR sub_key, bool& created) {
    sqlite3_int64 found = id;
    const LONG error = find_sub_key(found, sub_key);
    if (error == ERROR_SUCCESS)
        id = found;
    if (error != ERROR_FILE_NOT_FOUND)
        return error;
    return create_sub_key(id, sub_key, created);
}

LONG open_or_create(HKEY key, LPCWSTR sub_key, REGSAM access, bool create, HKEY* result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    return on_key(key, [&](sqlite3_int64 id, REGSAM) -> LONG {
        bool created = false;
        const LONG error = create ? find_or_create_sub_key(id, sub_key, created) : find_sub_key(id, sub_key);
        if (error != ERROR_SUCCESS)
            return error;
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = add_open_key(id, access);
        return ERROR_SUCCESS;
    });
}

}  // namespace

LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                     HKEY* result, LPDWORD disposition) {
    return open_or_create(key, sub_key, access, true, result, disposition);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM access, HKEY* result) {
    return open_or_create(key, sub_key, access, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
    if (is_root(key))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_open.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::string registry_file() { return device_root() + "/.system/registry.db"; }

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    return on_key(key, [&](sqlite3_int64 id, REGSAM) -> LONG {
        if (data && !size)
            return ERROR_INVALID_PARAMETER;
        const std::optional<Value>* value = nullptr;
        if (const LONG error = find_value(id, name, value); error != ERROR_SUCCESS)
            return error;
        if (!*value)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = (*value)->type;
        return copy_out((*value)->data, data, size);
    });
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    return on_key(key, [&](sqlite3_int64 id, REGSAM access) -> LONG {
        if (!(access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        if ((size && !data) || (name && std::char_traits<char16_t>::length(name) > MAX_NAME_LENGTH))
            return ERROR_INVALID_PARAMETER;
        Statement upsert(g_db,
                         "INSERT INTO vals(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
                         " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.bind(1, id).bind(2, value_name(name)).bind(3, value_folded(name)).bind(4, type).bind_blob(5, data, size);
        return changed(upsert.step());
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    return on_key(key, [&](sqlite3_int64 id, REGSAM access) -> LONG {
        if (!(access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        Statement remove(g_db, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
        if (const LONG error = changed(remove.bind(1, id).bind(2, value_folded(name)).step()); error != ERROR_SUCCESS)
            return error;
        return sqlite3_changes(g_db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
    return on_key(key, [&](sqlite3_int64 id, REGSAM) -> LONG {
        std::vector<std::u16string> levels;
        if (!split_sub_key(sub_key, levels))
            return ERROR_INVALID_PARAMETER;
        if (levels.empty())
            return ERROR_ACCESS_DENIED;  // a key is deleted through its parent
        if (const LONG error = find_sub_key(id, sub_key); error != ERROR_SUCCESS)
            return error;
        Transaction transaction;
        if (const LONG error = transaction.error(); error != ERROR_SUCCESS)
            return error;
        const char* const tree =
            "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree "
            "ON keys.parent = tree.id) ";
        Statement values(g_db, (std::string(tree) + "DELETE FROM vals WHERE key IN tree").c_str());
        Statement keys(g_db, (std::string(tree) + "DELETE FROM keys WHERE id IN tree").c_str());
        if (const LONG error = changed(values.bind(1, id).step()); error != ERROR_SUCCESS)
            return error;
        if (const LONG error = changed(keys.bind(1, id).step()); error != ERROR_SUCCESS)
            return error;
        return transaction.commit();
    });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD, LPWSTR key_class,
                   LPDWORD class_length, FILETIME* last_write) {
    return on_key(key, [&](sqlite3_int64 id, REGSAM) -> LONG {
        Statement find(g_db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
        if (const LONG error = row_found(find.bind(1, id).bind(2, index).step(), ERROR_NO_MORE_ITEMS);
            error != ERROR_SUCCESS)
            return error;
        if (key_class && class_length && *class_length)
            key_class[0] = 0;
        if (class_length)
            *class_length = 0;
        if (last_write)
            *last_write = FILETIME{0, 0};
        return copy_name(find.text(0), name, name_length);
    });
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD data_size) {
    return on_key(key, [&](sqlite3_int64 id, REGSAM) -> LONG {
        Statement find(g_db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
        if (const LONG error = row_found(find.bind(1, id).bind(2, index).step(), ERROR_NO_MORE_ITEMS);
            error != ERROR_SUCCESS)
            return error;
        if (const LONG error = copy_name(find.text(0), name, name_length); error != ERROR_SUCCESS)
            return error;
        if (type)
            *type = static_cast<DWORD>(find.integer(1));
        if (!data && !data_size)
            return ERROR_SUCCESS;
        return copy_out(find.blob(2), data, data_size);
    });
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_length, LPDWORD, LPDWORD sub_keys,
                      LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                      LPDWORD max_value_name_length, LPDWORD max_value_length, LPDWORD security_descriptor,
                      FILETIME* last_write) {
    return on_key(key, [&](sqlite3_int64 id, REGSAM) -> LONG {
        DWORD key_count = 0;
        DWORD longest_key = 0;
        Statement keys(g_db, "SELECT name FROM keys WHERE parent = ?1");
        keys.bind(1, id);
        int step = SQLITE_DONE;
        while ((step = keys.step()) == SQLITE_ROW) {
            ++key_count;
            longest_key = std::max(longest_key, static_cast<DWORD>(from_utf8(keys.text(0)).size()));
        }
        if (step != SQLITE_DONE)
            return error_of(step, ERROR_CANTREAD);
        DWORD value_count = 0;
        DWORD longest_name = 0;
        DWORD longest_data = 0;
        Statement vals(g_db, "SELECT name, length(data) FROM vals WHERE key = ?1");
        vals.bind(1, id);
        while ((step = vals.step()) == SQLITE_ROW) {
            ++value_count;
            longest_name = std::max(longest_name, static_cast<DWORD>(from_utf8(vals.text(0)).size()));
            longest_data = std::max(longest_data, static_cast<DWORD>(vals.integer(1)));
        }
        if (step != SQLITE_DONE)
            return error_of(step, ERROR_CANTREAD);
        if (key_class && class_length && *class_length)
            key_class[0] = 0;
        for (LPDWORD zero : {class_length, max_class_length, security_descriptor})
            if (zero)
                *zero = 0;
        if (sub_keys)
            *sub_keys = key_count;
        if (max_sub_key_length)
            *max_sub_key_length = longest_key;
        if (values)
            *values = value_count;
        if (max_value_name_length)
            *max_value_name_length = longest_name;
        if (max_value_length)
            *max_value_length = longest_data;
        if (last_write)
            *last_write = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}
