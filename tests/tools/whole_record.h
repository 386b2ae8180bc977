#pragma once
// The record the whole-file tests write: "WHOL", a tag byte, the version (4 bytes), the payload's
// length (4 bytes), the payload and the sum of its bytes (4 bytes). Lengths differ from version to
// version, so that a mix of two versions, or a part of one, never checks out.
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/little_endian.h"

struct WholeRecord {
    char tag;
    std::uint32_t version;
};

inline std::vector<unsigned char> whole_record(char tag, std::uint32_t version) {
    const std::uint32_t length = 1000 + (version * 7919u) % 60000u;
    std::vector<unsigned char> bytes = {'W', 'H', 'O', 'L', static_cast<unsigned char>(tag)};
    bytes.resize(bytes.size() + 8);
    write_le32(bytes.data() + 5, version);
    write_le32(bytes.data() + 9, length);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(version * 31u + i * 7u + static_cast<unsigned char>(tag));
        bytes.push_back(byte);
        sum += byte;
    }
    bytes.resize(bytes.size() + 4);
    write_le32(bytes.data() + bytes.size() - 4, sum);
    return bytes;
}

// The tag and version of a whole record, or none when the bytes are not exactly one.
inline std::optional<WholeRecord> check_whole_record(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 17 || bytes[0] != 'W' || bytes[1] != 'H' || bytes[2] != 'O' || bytes[3] != 'L')
        return std::nullopt;
    const WholeRecord record{static_cast<char>(bytes[4]), read_le32(bytes.data() + 5)};
    if (bytes != whole_record(record.tag, record.version))
        return std::nullopt;
    return record;
}
