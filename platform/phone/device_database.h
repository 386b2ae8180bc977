#pragma once
// The SQLite files of the phone's own state in <root>/.system (message stores, contacts).
#include <sqlite3.h>

#include <string>

// Whether the database file exists as a regular file.
bool device_database_exists(const std::string& path);
// A connection with a busy timeout: read-only, and only when the file exists; or, with create,
// read-write, the file made when missing and the schema run. Null on failure.
sqlite3* open_device_database(const std::string& path, bool create, const char* schema);
