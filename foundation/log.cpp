#include "foundation/log.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "platform/kernel.h"

namespace {

// A stream and the switch it was made for.
struct LogStream {
    std::unique_ptr<OutputStream> stream;
    bool enabled;
};

struct LogState {
    CriticalSection lock;
    // Read without the lock: while the switch stays, log() only compares and returns.
    std::atomic<const LogStream*> current = nullptr;
    LockedFileOutputStream* file = nullptr;  // the current stream while the log is on
    // Streams replaced by a switch change. Another thread may still write through one it got
    // earlier, so they stay alive (their files closed) until the process ends.
    std::vector<std::unique_ptr<LogStream>> streams;
};

LogState& state() {
    // Never destroyed: the log is used until the process ends, destructors of statics included.
    static LogState* instance = new LogState;
    return *instance;
}

void write_narrow(OutputStream& out, std::string_view text) {
    std::u16string wide;
    widen_chars(text.data(), text.size(), wide);
    out << wide;
}

}  // namespace

FileOutputStream::FileOutputStream(std::u16string_view path, OpenMode mode) : file_(path, mode) {
    if (file_.size() == 0) {
        const BYTE mark[2] = {0xFF, 0xFE};
        file_.write(mark, 2);
    }
}

void FileOutputStream::write(const char16_t* begin, const char16_t* end) {
    std::vector<BYTE> bytes;
    bytes.reserve(static_cast<std::size_t>(end - begin) * 2);
    for (const char16_t* p = begin; p != end; ++p) {
        bytes.push_back(static_cast<BYTE>(*p & 0xFF));
        bytes.push_back(static_cast<BYTE>(*p >> 8));
    }
    file_.write(bytes.data(), static_cast<int>(bytes.size()));
}

void FileOutputStream::flush() { file_.flush(); }

LockedFileOutputStream::LockedFileOutputStream(std::u16string_view path) : FileOutputStream(path, 1) {}

void LockedFileOutputStream::write(const char16_t* begin, const char16_t* end) {
    ScopedLock guard(lock_);
    FileOutputStream::write(begin, end);
}

void LockedFileOutputStream::flush() {
    ScopedLock guard(lock_);
    FileOutputStream::flush();
}

void LockedFileOutputStream::retire() {
    ScopedLock guard(lock_);
    file_.close();
}

OutputStream& log() {
    LogState& s = state();
    DWORD value = 0;
    registry_get_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", value);
    const bool enabled = value != 0;
    if (const LogStream* current = s.current; current && current->enabled == enabled)
        return *current->stream;
    ScopedLock guard(s.lock);
    if (const LogStream* current = s.current; current && current->enabled == enabled)
        return *current->stream;
    // The old file is closed before the new one is opened: both may be the same file.
    if (s.file)
        s.file->retire();
    s.file = nullptr;
    std::unique_ptr<OutputStream> stream;
    if (enabled) {
        auto file = std::make_unique<LockedFileOutputStream>(u"/Temp/" + expand_path(u"%app_name%.txt"));
        s.file = file.get();
        stream = std::move(file);
    } else {
        stream = std::make_unique<NullOutputStream>();
    }
    s.streams.push_back(std::make_unique<LogStream>(LogStream{std::move(stream), enabled}));
    s.current = s.streams.back().get();
    return *s.streams.back()->stream;
}

bool log_enabled() {
    const LogStream* current = state().current;
    return current && current->enabled;
}

std::string_view bool_text(bool value) {
    struct Row {
        bool value;
        const char* text;
    };
    static constexpr Row ROWS[] = {{true, "true"}, {false, "false"}, {true, "True"}, {false, "False"},
                                   {true, "TRUE"}, {false, "FALSE"}, {true, "1"},    {false, "0"}};
    for (const Row& row : ROWS) {
        if (row.value == value)
            return row.text;
    }
    return {};
}

OutputStream& operator<<(OutputStream& out, std::u16string_view text) {
    out.write(text.data(), text.data() + text.size());
    return out;
}

OutputStream& operator<<(OutputStream& out, const char16_t* text) { return out << wide_view(text); }

OutputStream& operator<<(OutputStream& out, const std::u16string& text) { return out << std::u16string_view(text); }

OutputStream& operator<<(OutputStream& out, const char* text) {
    write_narrow(out, narrow_view(text));
    return out;
}

OutputStream& operator<<(OutputStream& out, const std::string& text) {
    write_narrow(out, text);
    return out;
}

OutputStream& operator<<(OutputStream& out, int value) {
    write_narrow(out, format_int(value));
    return out;
}

OutputStream& operator<<(OutputStream& out, double value) {
    write_narrow(out, format_double(value));
    return out;
}

OutputStream& operator<<(OutputStream& out, bool value) {
    write_narrow(out, bool_text(value));
    return out;
}

void fatal_error(const std::u16string& where, const std::u16string& message) {
    log() << u"Gluck: " << message << u" @ " << where << u"\n";
    log().flush();
    // A broken invariant is a failure: the exit code says so.
    TerminateProcess(GetCurrentProcess(), 1);
    std::_Exit(1);
}
