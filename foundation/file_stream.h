#pragma once
// The one file abstraction: a single handle seen as a reader and as a writer sharing one
// position. Paths may start with a path macro; they are expanded here.
#include <string_view>

#include "foundation/byte_stream.h"
#include "platform/types.h"

// 0 reads, 1 creates or truncates, 2 appends, any other value reads and writes. Every mode lets
// others read but nobody else write.
using OpenMode = int;

class FileStream : public ByteReader, public SeekableWriter {
public:
    FileStream(std::u16string_view path, OpenMode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int read(void* buffer, int count) override;
    int write(const void* buffer, int count) override;
    int skip(int distance) override;
    bool is_open() const override { return handle_ != INVALID_HANDLE_VALUE; }
    int size() override;
    bool seek(int position) override;
    int tell() override;
    // True when the file is open and its buffers reached the medium.
    bool flush();
    // Closes the file early; the stream then behaves as a closed one.
    void close();

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
