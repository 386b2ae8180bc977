/*
 * Reads input files up to a size limit and writes a group of output files so that targets are
 * replaced only once the new contents are complete. Outputs go through StagedFiles: add() writes
 * and syncs a temporary file beside each target, and commit() renames them into place and then
 * syncs the folders. Call add() for the whole group before commit(); what has not been renamed is
 * deleted by the destructor.
 */
#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string cannot_write(const fs::path& path, int error) {
    return "cannot write " + path.string() + ": " + std::strerror(error);
}

// Sole owner of a file descriptor. A negative one, from a failed open, may be held and is left
// alone by the destructor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failing close is seen.
    bool close() {
        // Cleared before closing, so the destructor does not close the same number again, even
        // when this close fails.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// A write may take only part of the data, so it loops over the rest and retries when a signal
// interrupts it. Empty data succeeds without a write.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// A new file beside the target, created exclusively so that no other writer shares it.
int create_temporary(const fs::path& target, fs::path& temporary) {
    static std::mt19937_64 random{std::random_device{}()};
    // The target's own folder is used because rename() cannot move a file across file systems.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A target "out/a.bin" gets a name such as "out/.a.bin.123.tmp".
        temporary = folder / ("." + target.filename().string() + "." + std::to_string(random() % 1000000000) + ".tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; other errors return at once, with errno
        // left for add() to report.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool sync_folder(const fs::path& folder) {
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

}  // namespace

bool read_regular_file(const fs::path& path, std::size_t limit, std::string& out, std::string& error) {
    // With O_NONBLOCK, opening a named pipe does not hang waiting for a writer, and the type check
    // below can refuse it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "is a folder, not a file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "is not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        error = "holds " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(limit) + " allowed";
        return false;
    }
    // The file may grow while it is read: a byte past the limit is enough to refuse it.
    out.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        // The buffer never exceeds limit + 1. With a limit of 100 and a file of 10 bytes it starts
        // at 11, doubles to 22 if that fills, and stops at 101, where the 101st byte is refused.
        if (got > limit) {
            error = "grows past the " + std::to_string(limit) + " bytes allowed while it is read";
            return false;
        }
        if (got == out.size())
            out.resize(std::min(out.size() * 2, limit + 1));
    }
    out.resize(got);
    return true;
}

StagedFiles::~StagedFiles() {
    for (const Staged& s : staged_)
        ::unlink(s.temporary.c_str());
}

bool StagedFiles::add(const fs::path& target, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::error_code ignored;
    // Compared in resolved form, so "a/../x" and "x" count as one target even before the file
    // exists.
    for (const Staged& s : staged_)
        if (fs::weakly_canonical(s.target, ignored) == fs::weakly_canonical(target, ignored)) {
            error = target.string() + " is named twice among the outputs";
            return false;
        }
    Staged staged{target, {}};
    Descriptor fd(create_temporary(target, staged.temporary));
    if (fd.get() < 0) {
        error = cannot_write(target, errno);
        return false;
    }
    // Synced before it is renamed, so that a crash never leaves a renamed file without its bytes.
    const bool written = write_all(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
    // Saved at once, since later calls may change errno; a failed close reports its own error
    // instead.
    const int write_error = errno;
    if (!written || !fd.close()) {
        error = cannot_write(target, written ? errno : write_error);
        ::unlink(staged.temporary.c_str());
        return false;
    }
    // From here on the destructor takes care of the temporary file; until then each failure path
    // removes it itself.
    staged_.push_back(std::move(staged));
    return true;
}

// Files are replaced one by one, not as a unit. If the third rename fails, the first two targets
// are already new, while the third and later ones stay staged for the destructor to delete.
bool StagedFiles::commit(std::string& error) {
    std::set<fs::path> folders;
    while (!staged_.empty()) {
        const Staged& s = staged_.front();
        if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
            error = cannot_write(s.target, errno);
            return false;
        }
        // Noted before the erase, which ends the life of the entry that s refers to.
        folders.insert(s.target.parent_path());
        staged_.erase(staged_.begin());
    }
    // The renames themselves last only once their folders are synced.
    for (const fs::path& folder : folders)
        if (!sync_folder(folder)) {
            error = cannot_write(folder.empty() ? fs::path(".") : folder, errno);
            return false;
        }
    return true;
}

// Compares the files themselves rather than their names, so links to one file match. If a path
// does not exist, the answer is false.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ignored;
    return fs::equivalent(a, b, ignored);
}
