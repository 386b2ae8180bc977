#pragma once
// The two sides of every byte source and sink: files, memory blocks and block writers.
// Counts, sizes and positions are signed 32-bit.

class ByteReader {
public:
    virtual int read(void* buffer, int count) = 0;
    virtual int skip(int count) = 0;
    virtual bool is_open() const = 0;
    virtual int size() = 0;
    virtual bool seek(int position) = 0;
    virtual int tell() = 0;
    virtual ~ByteReader() = default;
};

class ByteWriter {
public:
    virtual int write(const void* buffer, int count) = 0;
    virtual bool is_open() const = 0;
    virtual ~ByteWriter() = default;
};

// A writer that can also be measured and positioned (the writing side of a file).
class SeekableWriter : public ByteWriter {
public:
    virtual int size() = 0;
    virtual bool seek(int position) = 0;
    virtual int tell() = 0;
};
