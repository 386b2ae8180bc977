/*
 * Shows presence between openers of a shared file through one-byte record locks, one byte per
 * slot. Marks belong to the open file description, so they vanish when its last descriptor closes.
 * The file also turns arbitrary names into usable file names.
 */
#include "platform/host_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/utf8.h"

namespace {

// Marks live far beyond any content the files hold.
constexpr off_t SLOT_BASE = 1 << 20;

struct flock presence_range(short type, long slot) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = SLOT_BASE + slot;
    range.l_len = 1;
    return range;
}

}  // namespace

int open_lock_file(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

bool mark_presence(int fd, long slot) {
    // A read lock is shared, so several openers can mark the same slot at once.
    struct flock range = presence_range(F_RDLCK, slot);
    return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

void clear_presence(int fd, long slot) {
    struct flock range = presence_range(F_UNLCK, slot);
    fcntl(fd, F_OFD_SETLK, &range);
}

bool presence_elsewhere(int fd, long slot) {
    // Asks whether a write lock would be refused, without placing one. The descriptor's own mark
    // never conflicts, so only other openers count; a failed query reads as nobody there.
    struct flock range = presence_range(F_WRLCK, slot);
    if (fcntl(fd, F_OFD_GETLK, &range) != 0)
        return false;
    return range.l_type != F_UNLCK;
}

std::string lock_file_name(const std::u16string& name) {
    std::string out;
    for (const char c : to_utf8(name)) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_') {
            out += c;
        } else {
            // Room for the percent sign, two digits and the terminator: "a/b" becomes "a%2Fb".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    // Long names are cut and made unique by their hash, so that a file name never gets too long.
    if (out.size() > 160)
        out = out.substr(0, 140) + "~" + hash_text(to_utf8(name));
    return out;
}

std::string hash_text(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char out[17];
    // Zero padding keeps the hash at 16 digits, so a cut name is 140 + 1 + 16 = 157 characters.
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}
