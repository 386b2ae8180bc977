#include "platform/phone/device_database.h"

#include <sys/stat.h>

namespace {

constexpr int BUSY_TIMEOUT_MS = 2000;

}  // namespace

bool device_database_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

sqlite3* open_device_database(const std::string& path, bool create, const char* schema) {
    if (!create && !device_database_exists(path))
        return nullptr;
    sqlite3* db = nullptr;
    // A connection lives inside one call on one thread: SQLite need not lock it for every column.
    const int flags =
        (create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    if (create && sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}
