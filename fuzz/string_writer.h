#pragma once
// A byte sink into a string, for the fuzz targets that write what they read back.
#include <cstddef>
#include <string>

#include "foundation/byte_stream.h"

class StringWriter : public ByteWriter {
public:
    int write(const void* buffer, int count) override {
        bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    bool is_open() const override { return true; }
    std::string bytes;
};
