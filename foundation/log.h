#pragma once
// The program's diagnostic log: one shared sink of wide text, switched by the registry value
// "Log" under HKEY_CURRENT_USER\Software\Orvane and written to \Temp\<module name>.txt. The log
// adds nothing of its own: callers write their own line ends.
#include <string>
#include <string_view>

#include "foundation/file_stream.h"
#include "foundation/locks.h"

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void write(const char16_t* begin, const char16_t* end) = 0;
    virtual void flush() = 0;
};

// UTF-16 little-endian text file; a new or empty file starts with the byte-order mark.
class FileOutputStream : public OutputStream {
public:
    FileOutputStream(std::u16string_view path, OpenMode mode);
    void write(const char16_t* begin, const char16_t* end) override;
    void flush() override;

protected:
    FileStream file_;
};

// A file stream whose writes and flushes are serialised.
class LockedFileOutputStream : public FileOutputStream {
public:
    explicit LockedFileOutputStream(std::u16string_view path);
    void write(const char16_t* begin, const char16_t* end) override;
    void flush() override;
    // Closes the file; later writes are dropped. Threads still writing through the stream
    // finish their write first.
    void retire();

private:
    CriticalSection lock_;
};

class NullOutputStream : public OutputStream {
public:
    void write(const char16_t*, const char16_t*) override {}
    void flush() override {}
};

// The current log stream. A call may replace it, so use the reference for one chain of output
// operators only.
OutputStream& log();
// The switch as the last log() call saw it.
bool log_enabled();

// The text of a boolean in the table true/false/True/False/TRUE/FALSE/1/0: the first row with
// the value, or an empty view.
std::string_view bool_text(bool value);

OutputStream& operator<<(OutputStream& out, const char16_t* text);
OutputStream& operator<<(OutputStream& out, const std::u16string& text);
OutputStream& operator<<(OutputStream& out, std::u16string_view text);
OutputStream& operator<<(OutputStream& out, const char* text);
OutputStream& operator<<(OutputStream& out, const std::string& text);
OutputStream& operator<<(OutputStream& out, int value);
OutputStream& operator<<(OutputStream& out, double value);
OutputStream& operator<<(OutputStream& out, bool value);

// Writes "Gluck: <message> @ <where>\n" to the log, flushes it and ends the process at once
// with exit code 1; no destructor runs.
[[noreturn]] void fatal_error(const std::u16string& where, const std::u16string& message);
