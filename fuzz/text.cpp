// Reads arbitrary bytes as a text file, in both forms, from a position and with a limit taken
// from the first bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 20)
        return 0;
    const int start = data[0] % 4;
    const int max = data[1] == 0xFF ? 0x7FFFFFFF : data[1] - 8;
    const ByteBuffer buffer(data + 2, static_cast<int>(size - 2));
    MemoryReader first(buffer);
    first.seek(start);
    std::string narrow;
    std::u16string wide;
    read_text(first, narrow, wide, max);
    MemoryReader second(buffer);
    second.seek(start);
    read_text_wide(second, max);
    return 0;
}
