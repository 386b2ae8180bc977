#pragma once
// The binary archive format of the program's own files (little-endian integers and
// length-prefixed UTF-16 strings, no header), its block writer, its memory reader, the shared
// byte buffer beneath both, text files with an optional UTF-16 byte-order mark, and whole-file
// reading and replacing.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/byte_stream.h"
#include "platform/types.h"

// A reference-counted byte block with copy-on-write; copies share the block.
class ByteBuffer {
public:
    ByteBuffer();
    explicit ByteBuffer(int size);            // contents undefined
    ByteBuffer(const void* bytes, int size);  // a copy of the bytes

    // Writable bytes; a shared block is first copied into one of this handle's own.
    BYTE* data();
    // The bytes, read through the shared block without copying.
    const BYTE* bytes() const;
    int size() const { return size_; }

private:
    struct Block;
    static std::shared_ptr<Block> make_block(int capacity);

    std::shared_ptr<Block> block_;
    int size_;
};

// Reads the archive format from a buffer held in memory.
class MemoryReader : public ByteReader {
public:
    explicit MemoryReader(const ByteBuffer& buffer) : buffer_(buffer) {}

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool is_open() const override { return true; }
    int size() override { return buffer_.size(); }
    bool seek(int position) override;
    int tell() override { return position_; }

private:
    ByteBuffer buffer_;
    int position_ = 0;
};

// Collects writes into blocks and hands whole blocks to the wrapped writer.
class BufferedWriter : public ByteWriter {
public:
    BufferedWriter(ByteWriter& target, int block_size);
    ~BufferedWriter() override;
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // count, or 0 when the wrapped writer did not take a whole block (that block is lost).
    int write(const void* buffer, int count) override;
    bool is_open() const override { return target_.is_open(); }
    // Hands over the bytes waiting in the block; false when the wrapped writer took fewer.
    bool flush();
    // True once any write to the wrapped writer came up short.
    bool failed() const { return failed_; }

private:
    bool send(int count);

    ByteWriter& target_;
    ByteBuffer block_;
    BYTE* bytes_;
    int block_size_;
    int fill_ = 0;
    bool failed_ = false;
};

// Archive primitives: integers of n bytes (1 to 4), sign-extended on reading, and strings.
bool write_int(ByteWriter& writer, int value, int n);
bool read_int(ByteReader& reader, int& out, int n);
bool write_wstring(ByteWriter& writer, std::u16string_view text);
bool read_wstring(ByteReader& reader, std::u16string& text);

// Reads up to max bytes from the current position; true when the text was UTF-16 (FF FE).
bool read_text(ByteReader& reader, std::string& narrow, std::u16string& wide, int max);
// The text as wide text; narrow text is widened one character per byte.
std::u16string read_text_wide(ByteReader& reader, int max);

// Whole files. A file that exists but cannot be read is reported apart from a missing one, so
// that callers never replace it with defaults.
enum class FileRead { ok, missing, unreadable };
// A file larger than max_size bytes, or one that cannot be sized, counts as unreadable.
FileRead read_whole_file(std::u16string_view path, ByteBuffer& out, int max_size = INT_MAX);

// Replaces the file atomically: the content goes to a temporary file of its own beside it
// ("<file>.<process>-<number>.tmp") through a 4096-byte block writer, reaches the medium, and is
// renamed over the file only when every write succeeded; the rename reaches the medium too. Writers
// of one file, in any process, wait for each other from the first write to the rename; what a
// writer that died left beside the file is removed by the next one. A file that exists but cannot
// be read is left alone (false).
bool write_whole_file(std::u16string_view path, const std::function<bool(ByteWriter&)>& fill);
