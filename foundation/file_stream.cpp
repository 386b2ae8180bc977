/*
 * Wraps one Win32 file handle, opened by the constructor and closed by close or the destructor.
 * Reads, writes and moves share the system's file position, and INVALID_HANDLE_VALUE alone marks a
 * closed stream. Failures are not reported separately: a closed stream or a failed call gives 0 or
 * false.
 */
#include "foundation/file_stream.h"

#include <string>

#include "foundation/paths.h"
#include "platform/files.h"
#include "platform/kernel.h"

FileStream::FileStream(std::u16string_view path, OpenMode mode) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD creation = OPEN_ALWAYS;
    if (mode == 0) {
        access = GENERIC_READ;
        creation = OPEN_EXISTING;
    } else if (mode == 1) {
        access = GENERIC_WRITE;
        creation = CREATE_ALWAYS;
    } else if (mode == 2) {
        // Creation stays OPEN_ALWAYS, so existing content is kept and a missing file is made.
        access = GENERIC_WRITE;
    }
    const std::u16string expanded = expand_path(std::u16string(path));
    handle_ = CreateFileW(expanded.c_str(), access, FILE_SHARE_READ, nullptr, creation,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, 0);
    if (mode != 2 || !is_open())
        return;
    // Opening an existing file with OPEN_ALWAYS succeeds but sets the last error to
    // ERROR_ALREADY_EXISTS. Without this reset the check below would take that for a failed seek
    // and close the stream.
    SetLastError(0);
    SetFilePointer(handle_, 0, nullptr, FILE_END);
    if (GetLastError() != 0)
        close();
}

FileStream::~FileStream() { close(); }

void FileStream::close() {
    if (is_open())
        CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

int FileStream::read(void* buffer, int count) {
    if (count <= 0 || !is_open())
        return 0;
    DWORD done = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &done, nullptr))
        return 0;
    return static_cast<int>(done);
}

int FileStream::write(const void* buffer, int count) {
    if (count <= 0 || !is_open())
        return 0;
    DWORD done = 0;
    if (!WriteFile(handle_, buffer, static_cast<DWORD>(count), &done, nullptr))
        return 0;
    return static_cast<int>(done);
}

int FileStream::skip(int distance) {
    if (distance == 0 || !is_open())
        return 0;
    const DWORD before = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    if (before == INVALID_SET_FILE_POINTER)
        return 0;
    const DWORD after = SetFilePointer(handle_, distance, nullptr, FILE_CURRENT);
    if (after == INVALID_SET_FILE_POINTER)
        return 0;
    // The unsigned difference wraps back to the signed distance: from 100 to 70 it is 0xFFFFFFE2,
    // which becomes -30.
    return static_cast<int>(after - before);
}

int FileStream::size() {
    if (!is_open())
        return 0;
    const DWORD size = GetFileSize(handle_, nullptr);
    return size == INVALID_FILE_SIZE ? 0 : static_cast<int>(size);
}

bool FileStream::seek(int position) {
    return is_open() && SetFilePointer(handle_, position, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

int FileStream::tell() {
    if (!is_open())
        return 0;
    const DWORD position = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    return position == INVALID_SET_FILE_POINTER ? 0 : static_cast<int>(position);
}

// FlushFileBuffers needs write access, so a stream opened with mode 0 gives false.
bool FileStream::flush() { return is_open() && FlushFileBuffers(handle_); }
