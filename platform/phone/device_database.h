#pragma once
// The SQLite files of the phone's own state in <root>/.system (message stores, contacts).
#include <sqlite3.h>

#include <string>

// Whether the database file exists as a regular file.
bool device_database_exists(const std::string& path);
// A connection for use on one thread, with a busy timeout: read-only, and only when the file
// exists; or, with create, read-write, the file made when missing and the schema run. Null on
// failure.
sqlite3* open_device_database(const std::string& path, bool create, const char* schema);

// One connection as open_device_database makes it, closed with its owner.
class DeviceDatabase {
public:
    DeviceDatabase(const std::string& path, bool create, const char* schema)
        : db_(open_device_database(path, create, schema)) {}
    ~DeviceDatabase() { sqlite3_close(db_); }
    DeviceDatabase(const DeviceDatabase&) = delete;
    DeviceDatabase& operator=(const DeviceDatabase&) = delete;
    explicit operator bool() const { return db_ != nullptr; }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_;
};
