// Files over the device root. Share modes are flocks on the open file: an open that only reads
// and shares reading (or shares reading and writing) takes a shared lock, any other open an
// exclusive one, so two opens of one file succeed only when both read.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/case_map.h"
#include "platform/device.h"
#include "platform/handle_table.h"
#include "platform/host_time.h"
#include "platform/kernel.h"
#include "platform/utf8.h"

namespace {

// Maps the Win32 file calls onto POSIX descriptors. A path call turns its device path into a host
// path through host_of, or directly in FindFirstFileW, then works on the host file system and
// translates errno into a Win32 error. CreateFileW puts a FileObject into the handle table, and
// the handle calls fetch it back through file_of, so the descriptor, its file position and its
// lock live as long as that object. Searches work differently: FindFirstFileW gathers all its
// matches at once into a FindObject, and FindNextFileW only steps through that list.
class FileObject : public KernelObject {
public:
    // Takes ownership of fd, so the caller must not close it after this.
    FileObject(int fd, bool readable, bool writable) : fd(fd), readable(readable), writable(writable) {}
    // Closing the descriptor also drops the flock taken in CreateFileW, which is what lets a
    // conflicting open succeed again.
    ~FileObject() override { close(fd); }
    // A file counts as signalled at all times, so a wait on its handle ends at once.
    DWORD try_wait() override { return WAIT_OBJECT_0; }
    bool signalled() const override { return true; }

    const int fd;
    // The access asked for at open. ReadFile, WriteFile and SetEndOfFile check these flags before
    // they touch the descriptor, so a handle opened with neither right is refused there although
    // its descriptor is O_RDONLY.
    const bool readable;
    const bool writable;
};

// The snapshot of one search: entries is filled before the handle exists, and next is the index of
// the entry that FindNextFileW hands out.
class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};

// Sets the last error and returns FALSE, so that a BOOL call can fail in one return statement.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Errors without a counterpart here become ERROR_GEN_FAILURE. ENOENT maps to ERROR_FILE_NOT_FOUND,
// so callers that must tell a missing folder from a missing file use missing_error instead.
DWORD error_from_errno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
    }
}

// Reads errno, so nothing that may change errno should run between the failed call and this one.
BOOL fail_errno() { return fail(error_from_errno(errno)); }

// Null with ERROR_INVALID_HANDLE when the handle does not yield a FileObject. The shared pointer
// keeps the descriptor open for the length of the caller's work, even if another thread closes the
// handle meanwhile.
std::shared_ptr<FileObject> file_of(HANDLE handle) {
    auto file = handle_get_as<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The host path of a device path, with ERROR_INVALID_NAME for one that cannot be mapped.
bool host_of(LPCWSTR path, std::string& host) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // An empty result means that the path has no host counterpart.
    host = device_to_host_path(path);
    if (host.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

// Cuts off the last component: "/a/b" gives "/a", while "/a" and a name without a slash both give
// "/".
std::string parent_of(const std::string& host) {
    const std::size_t slash = host.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : host.substr(0, slash);
}

// Makes the entries of a folder (a rename into it) reach the medium.
bool sync_directory(const std::string& host) {
    // A rename changes the folder and not the file's data, so the folder itself has to be opened
    // and synchronised.
    const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

bool is_directory(const std::string& host) {
    // stat follows links, so a link to a folder counts as a folder.
    struct stat info {};
    return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ERROR_PATH_NOT_FOUND when the folder is missing, else ERROR_FILE_NOT_FOUND.
DWORD missing_error(const std::string& host) {
    return is_directory(parent_of(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

FILETIME to_filetime(const timespec& time) { return filetime_from_unix(time.tv_sec, time.tv_nsec); }

timespec to_timespec(const FILETIME& time) {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    unix_from_filetime(time, seconds, nanoseconds);
    return timespec{static_cast<time_t>(seconds), nanoseconds};
}

// Creation time: the birth time where the host file system keeps one, else the last change.
FILETIME creation_time(const std::string& host, const struct stat& info) {
    struct statx extended {};
    // A file system without birth times can let the call succeed and leave the bit out of
    // stx_mask, so both are checked before the value is used.
    if (statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) == 0 &&
        (extended.stx_mask & STATX_BTIME)) {
        timespec birth{static_cast<time_t>(extended.stx_btime.tv_sec), static_cast<long>(extended.stx_btime.tv_nsec)};
        return to_filetime(birth);
    }
    return to_filetime(info.st_ctim);
}

// Fills info as well as returning the attributes, so that callers get size and times from the same
// lookup. The name is passed separately because only a leading point in it makes the entry hidden.
DWORD attributes_of(const std::string& host, const std::string& name, struct stat& info) {
    if (lstat(host.c_str(), &info) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    // A link is marked as a reparse point but otherwise described by its target, so a link to a
    // folder carries both the reparse and the directory bit. If the target cannot be reached, info
    // keeps describing the link itself.
    if (S_ISLNK(info.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target {};
        if (stat(host.c_str(), &target) == 0)
            info = target;
    }
    if (S_ISDIR(info.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit decides, the same bit that SetFileAttributesW sets when it clears
    // read-only.
    if ((info.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

// '*' any run, '?' one character; a pattern ending in ".*" also matches names without a point.
// Greedy with one backtracking point, so that no pattern costs more than length squared.
bool wildcard_match(const std::u16string& pattern, const std::u16string& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    // star is the position of the last '*' seen, and resume is where in the name the text after it
    // was last tried.
    std::size_t star = std::u16string::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string::npos) {
            // On a mismatch the last '*' swallows one more character and matching restarts just
            // behind it. For "a*c" on "abcbc", the first 'c' matches but leaves "bc" over, so
            // resume moves from 2 to 3 and then 4, where the final 'c' ends both strings.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up here, and trailing stars may match nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    if (p == pattern.size())
        return true;
    // "readme.*" on "readme" stops with ".*" left over and matches because the name has no point;
    // "*.*" matches it in the same way.
    return pattern.compare(p, std::u16string::npos, u".*") == 0 && name.find(u'.') == std::u16string::npos;
}

bool has_wildcards(const std::u16string& text) { return text.find_first_of(u"*?") != std::u16string::npos; }

// False, with data untouched, when the name would not fit cFileName with its terminator or the
// entry can no longer be read.
bool fill_find_data(const std::string& host, const std::string& name, WIN32_FIND_DATAW& data) {
    const std::u16string wide = from_utf8(name);
    if (wide.size() >= MAX_PATH)
        return false;
    struct stat info {};
    const DWORD attributes = attributes_of(host, name, info);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = attributes;
    data.ftCreationTime = creation_time(host, info);
    data.ftLastAccessTime = to_filetime(info.st_atim);
    data.ftLastWriteTime = to_filetime(info.st_mtim);
    // Folders report size 0. Other sizes are split in two halves: 0x100000005 gives high 1 and low
    // 5.
    const auto size = S_ISDIR(info.st_mode) ? 0ull : static_cast<unsigned long long>(info.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::copy(wide.begin(), wide.end(), data.cFileName);
    data.cFileName[wide.size()] = 0;
    return true;
}

// Why an open cannot even be tried (0 when it can).
DWORD refusal(const std::string& host, DWORD access, DWORD creation, bool existed, bool is_folder) {
    // The order of the checks decides which error wins: bad parameters come before the state of
    // the path, and a folder is refused with ERROR_ACCESS_DENIED even for CREATE_NEW.
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING ||
        (creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)))
        return ERROR_INVALID_PARAMETER;
    if (is_folder)
        return ERROR_ACCESS_DENIED;
    if (creation == CREATE_NEW && existed)
        return ERROR_FILE_EXISTS;
    if ((creation == OPEN_EXISTING || creation == TRUNCATE_EXISTING) && !existed)
        return missing_error(host);
    return ERROR_SUCCESS;
}

// Reading with FILE_SHARE_READ gives a shared lock, and writing gives one only with both share
// bits; everything else is exclusive. A writer that shares only reading therefore keeps out every
// other open made through CreateFileW.
int lock_for(DWORD access, DWORD share_mode) {
    const bool writes = (access & GENERIC_WRITE) != 0;
    const bool shares_read = (share_mode & FILE_SHARE_READ) != 0;
    const bool shares_write = (share_mode & FILE_SHARE_WRITE) != 0;
    return shares_read && (!writes || shares_write) ? LOCK_SH : LOCK_EX;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD, HANDLE) {
    std::string host;
    if (!host_of(path, host))
        return INVALID_HANDLE_VALUE;
    struct stat info {};
    // Looked up before the open, since O_CREAT would hide whether the file was there already.
    const bool existed = stat(host.c_str(), &info) == 0;
    if (const DWORD error = refusal(host, access, creation, existed, existed && S_ISDIR(info.st_mode))) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    const bool readable = (access & GENERIC_READ) != 0;
    const bool writable = (access & GENERIC_WRITE) != 0;
    // O_TRUNC is left out on purpose of the flags: truncation waits until the lock is held.
    int flags = O_CLOEXEC | (readable && writable ? O_RDWR : writable ? O_WRONLY : O_RDONLY);
    if (creation == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    else if (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS)
        flags |= O_CREAT;
    const int fd = open(host.c_str(), flags, 0644);
    if (fd < 0) {
        // ENOENT does not say which part of the path is missing, so missing_error looks at the
        // parent folder.
        SetLastError(errno == ENOENT ? missing_error(host) : error_from_errno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Locked before anything changes, so that a refused open never truncates another's file.
    DWORD error = ERROR_SUCCESS;
    // LOCK_NB makes a conflicting open fail at once instead of waiting for the other holder.
    if (flock(fd, lock_for(access, share_mode) | LOCK_NB) != 0)
        error = ERROR_SHARING_VIOLATION;
    else if ((creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) && ftruncate(fd, 0) != 0)
        error = error_from_errno(errno);
    if (error != ERROR_SUCCESS) {
        close(fd);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // From here the FileObject owns fd, and no path below may close it.
    const HANDLE handle = handle_add(std::make_shared<FileObject>(fd, readable, writable));
    const bool reopened = existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS);
    // The last error is set on success too: a caller of CREATE_ALWAYS or OPEN_ALWAYS learns from
    // ERROR_ALREADY_EXISTS that the file was there, although the handle is valid.
    SetLastError(reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD to_read, LPDWORD read_count, OVERLAPPED*) {
    // Cleared first, so that an early failure reports no bytes.
    if (read_count)
        *read_count = 0;
    const auto file = file_of(handle);
    if (!file)
        return FALSE;
    if (!file->readable)
        return fail(ERROR_ACCESS_DENIED);
    if (to_read && !buffer)
        return fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    // One read may return less than asked, so the loop goes on until the request is filled or the
    // file ends. With 10 bytes left and 16 asked for, it gets 10, then 0, and returns TRUE with a
    // count of 10; at the end of the file the count is 0.
    while (done < to_read) {
        const ssize_t got = read(file->fd, static_cast<char*>(buffer) + done, to_read - done);
        // A signal interrupted the call before any data moved, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail_errno();
        if (got == 0)
            break;
        done += static_cast<DWORD>(got);
    }
    if (read_count)
        *read_count = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD to_write, LPDWORD written, OVERLAPPED*) {
    if (written)
        *written = 0;
    const auto file = file_of(handle);
    if (!file)
        return FALSE;
    if (!file->writable)
        return fail(ERROR_ACCESS_DENIED);
    if (to_write && !buffer)
        return fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    while (done < to_write) {
        const ssize_t put = write(file->fd, static_cast<const char*>(buffer) + done, to_write - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // Unlike a failed read, a failed write reports the bytes that earlier rounds already
            // put into the file.
            if (written)
                *written = done;
            return fail_errno();
        }
        done += static_cast<DWORD>(put);
    }
    if (written)
        *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distance_high, DWORD method) {
    const auto file = file_of(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value, so negative moves work.
    std::int64_t offset = distance;
    // With a high part the two halves form one signed 64-bit number. The low half goes through
    // DWORD so that its sign does not spill into the high half: high -1 and low -16 combine to
    // -16.
    if (distance_high)
        offset = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distance_high)) << 32) |
                                           static_cast<DWORD>(distance));
    const int whence = method == FILE_BEGIN     ? SEEK_SET
                       : method == FILE_CURRENT ? SEEK_CUR
                       : method == FILE_END     ? SEEK_END
                                                : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const off_t current = lseek(file->fd, 0, SEEK_CUR);
    // Finding the end moves the file position, so the next line puts it back; a request refused
    // below then leaves the position as it was.
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? current : lseek(file->fd, 0, SEEK_END);
    lseek(file->fd, current, SEEK_SET);
    // Without a high part the result must stay at or below 0xFFFFFFFE, because 0xFFFFFFFF is
    // INVALID_SET_FILE_POINTER.
    if (base + offset < 0 || (!distance_high && base + offset > 0xFFFFFFFELL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const off_t position = lseek(file->fd, static_cast<off_t>(base + offset), SEEK_SET);
    if (position < 0) {
        SetLastError(error_from_errno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high)
        *distance_high = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
    return static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE handle) {
    const auto file = file_of(handle);
    if (!file)
        return FALSE;
    if (!file->writable)
        return fail(ERROR_ACCESS_DENIED);
    const off_t position = lseek(file->fd, 0, SEEK_CUR);
    // Cuts or extends the file to the current position. At position 100 a file of 40 bytes grows
    // by 60 zero bytes.
    return position >= 0 && ftruncate(file->fd, position) == 0 ? TRUE : fail_errno();
}

DWORD GetFileSize(HANDLE handle, LPDWORD size_high) {
    const auto file = file_of(handle);
    struct stat info {};
    if (!file || fstat(file->fd, &info) != 0) {
        if (file)
            SetLastError(error_from_errno(errno));
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size_high)
        *size_high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE handle) {
    const auto file = file_of(handle);
    if (!file)
        return FALSE;
    // fsync gives EINVAL for descriptors that cannot be synchronised, which counts as success
    // here.
    return fsync(file->fd) == 0 || errno == EINVAL ? TRUE : fail_errno();
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
    const auto file = file_of(handle);
    struct stat info {};
    if (!file)
        return FALSE;
    if (fstat(file->fd, &info) != 0)
        return fail_errno();
    if (creation) {
        // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so the answer
        // holds even if the file was renamed. Without a birth time the last change stands in, as
        // in creation_time.
        struct statx extended {};
        *creation = statx(file->fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME)
                        ? to_filetime(timespec{static_cast<time_t>(extended.stx_btime.tv_sec),
                                               static_cast<long>(extended.stx_btime.tv_nsec)})
                        : to_filetime(info.st_ctim);
    }
    if (last_access)
        *last_access = to_filetime(info.st_atim);
    if (last_write)
        *last_write = to_filetime(info.st_mtim);
    return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* last_access, const FILETIME* last_write) {
    const auto file = file_of(handle);
    if (!file)
        return FALSE;
    // UTIME_OMIT leaves a time unchanged, so a null pointer means "keep". The creation time passed
    // in is ignored.
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (last_access)
        times[0] = to_timespec(*last_access);
    if (last_write)
        times[1] = to_timespec(*last_write);
    return futimens(file->fd, times) == 0 ? TRUE : fail_errno();
}

BOOL DeleteFileW(LPCWSTR path) {
    std::string host;
    if (!host_of(path, host))
        return FALSE;
    struct stat info {};
    // lstat looks at the link and not its target, so deleting a link, even one to a folder,
    // removes only the link.
    if (lstat(host.c_str(), &info) != 0)
        return fail(missing_error(host));
    if (S_ISDIR(info.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (S_ISREG(info.st_mode)) {
        // A file that is open elsewhere cannot be deleted.
        const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // Each open made by CreateFileW holds a flock, shared or exclusive, so an exclusive
            // lock can be had only when there is none. The lock serves as a probe and goes with
            // the close. A file that cannot be opened for reading skips the probe.
            const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
            close(fd);
            if (!free)
                return fail(ERROR_SHARING_VIOLATION);
        }
    }
    return unlink(host.c_str()) == 0 ? TRUE : fail_errno();
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    std::string source;
    std::string target;
    if (!host_of(from, source) || !host_of(to, target))
        return FALSE;
    struct stat info {};
    if (lstat(source.c_str(), &info) != 0)
        return fail(missing_error(source));
    struct stat existing {};
    if (lstat(target.c_str(), &existing) == 0) {
        // An existing folder is never replaced, whatever the flags say.
        if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(existing.st_mode))
            return fail(ERROR_ALREADY_EXISTS);
    }
    // Checked apart from rename, whose ENOENT would be reported as a missing file.
    if (!is_directory(parent_of(target)))
        return fail(ERROR_PATH_NOT_FOUND);
    if (rename(source.c_str(), target.c_str()) != 0)
        return fail_errno();
    // The folder is synchronised after the rename, so a failure here is reported although the file
    // already has its new name.
    return !(flags & MOVEFILE_WRITE_THROUGH) || sync_directory(parent_of(target)) ? TRUE : fail_errno();
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, 0); }

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) {
    const HANDLE source = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    // Share mode 0 asks for an exclusive lock. Copying a file onto itself thus fails with a
    // sharing violation while the source is still whole, since CreateFileW locks before it
    // truncates.
    const HANDLE target = CreateFileW(to, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS, 0, 0);
    if (target == INVALID_HANDLE_VALUE) {
        // Saved because closing the source may change the last error.
        const DWORD error = GetLastError();
        CloseHandle(source);
        return fail(error);
    }
    char buffer[65536];
    BOOL ok = TRUE;
    // Copies in blocks of 64 KiB until a read returns nothing: 150000 bytes take reads of 65536,
    // 65536 and 18928, then one of 0.
    for (;;) {
        DWORD got = 0;
        DWORD put = 0;
        if (!ReadFile(source, buffer, sizeof buffer, &got, nullptr)) {
            ok = FALSE;
            break;
        }
        if (got == 0)
            break;
        if (!WriteFile(target, buffer, got, &put, nullptr) || put != got) {
            ok = FALSE;
            break;
        }
    }
    const DWORD error = GetLastError();
    CloseHandle(source);
    CloseHandle(target);
    if (!ok)
        SetLastError(error);
    return ok;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    std::string host;
    if (!host_of(path, host))
        return FALSE;
    if (mkdir(host.c_str(), 0755) == 0)
        return TRUE;
    // mkdir reports ENOENT when a parent is missing, so this is a path error and not a missing
    // file.
    return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(errno));
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    std::string host;
    if (!host_of(path, host))
        return FALSE;
    // The device root itself must stay, since the device paths are resolved below it.
    if (host == device_root())
        return fail(ERROR_ACCESS_DENIED);
    if (rmdir(host.c_str()) == 0)
        return TRUE;
    // ENOTDIR, as for a path that names a file, gets its own code, ERROR_DIRECTORY.
    return fail(errno == ENOENT ? missing_error(host) : errno == ENOTDIR ? ERROR_DIRECTORY : error_from_errno(errno));
}

DWORD GetFileAttributesW(LPCWSTR path) {
    std::string host;
    if (!host_of(path, host))
        return INVALID_FILE_ATTRIBUTES;
    struct stat info {};
    const std::size_t slash = host.find_last_of('/');
    // Only the last component is passed as the name, so a point at the start of a parent folder
    // does not make the entry hidden.
    const DWORD attributes = attributes_of(host, slash == std::string::npos ? host : host.substr(slash + 1), info);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        SetLastError(missing_error(host));
    return attributes;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    std::string host;
    if (!host_of(path, host))
        return FALSE;
    struct stat info {};
    if (stat(host.c_str(), &info) != 0)
        return fail(missing_error(host));
    mode_t mode = info.st_mode & 07777;
    // Only the read-only bit has an effect. Setting it removes write permission for everyone, and
    // clearing it gives it back to the owner alone: 0664 becomes 0444 and then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    return chmod(host.c_str(), mode) == 0 ? TRUE : fail_errno();
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string text = pattern;
    const std::size_t separator = text.find_last_of(u"\\/");
    // "\Temp\*.txt" splits into the folder "\Temp" and the mask "*.txt". For "\*.txt" or a bare
    // mask the folder is empty, and the root is searched.
    const std::u16string folder = separator == std::u16string::npos ? u"" : text.substr(0, separator);
    const std::u16string mask = separator == std::u16string::npos ? text : text.substr(separator + 1);
    const std::string host_folder = device_to_host_path(folder.empty() ? u"\\" : folder);
    // A pattern that ends in a separator has no mask and finds nothing.
    if (host_folder.empty() || mask.empty()) {
        SetLastError(host_folder.empty() ? ERROR_INVALID_NAME : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!is_directory(host_folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FindObject>();
    std::vector<std::pair<std::u16string, std::string>> names;  // folded name, host name
    if (DIR* stream = opendir(host_folder.c_str())) {
        const std::u16string folded_mask = fold_case(mask);
        const bool wild = has_wildcards(mask);
        while (const dirent* entry = readdir(stream)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::u16string folded = fold_case(from_utf8(name));
            // Both sides are case-folded. Without wildcards the names must be equal, yet a host
            // folder that holds "A" and "a" can still yield two entries.
            if (wild ? wildcard_match(folded_mask, folded) : folded == folded_mask)
                names.emplace_back(folded, name);
        }
        closedir(stream);
    }
    // readdir promises no order, so sorting by folded name, then by host name, makes the results
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const auto& [folded, name] : names) {
        WIN32_FIND_DATAW entry{};
        // Entries that vanished since the listing or whose names are too long are left out without
        // an error.
        if (fill_find_data(host_folder + "/" + name, name, entry))
            search->entries.push_back(entry);
    }
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search->entries[0];
    // The first entry has just been handed out, so FindNextFileW goes on with the second.
    search->next = 1;
    return handle_add(search);
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
    const auto search = handle_get_as<FindObject>(handle);
    if (!search || !data)
        return fail(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    // The end of the list is reported as a failure with ERROR_NO_MORE_FILES, and data keeps its
    // previous entry.
    if (search->next >= search->entries.size())
        return fail(ERROR_NO_MORE_FILES);
    *data = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    // The handle is looked up as a search before it is removed, so a file handle passed here by
    // mistake is not closed.
    if (!handle_get_as<FindObject>(handle) || !handle_remove(handle))
        return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
