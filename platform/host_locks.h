#pragma once
// Lock files shared by the processes of a device. "Presence" marks are read locks on one byte of
// a lock file, held by an open file description: other processes can see them without taking
// anything, and they vanish when the holder closes the file or ends.
#include <string>

// Opens (creating) a lock file; -1 on failure.
int open_lock_file(const std::string& path);
// Places this descriptor's presence mark on byte slot; false on failure.
bool mark_presence(int fd, long slot);
void clear_presence(int fd, long slot);
// Whether another open file description holds a presence mark on slot.
bool presence_elsewhere(int fd, long slot);
// A file-name-safe text for any name: letters, digits, '-' and '_' are kept, other bytes of the
// UTF-8 form are written as %XX.
std::string lock_file_name(const std::u16string& name);
// A 64-bit FNV-1a hash in 16 hex digits.
std::string hash_text(const std::string& text);
