// Reads archive integers and strings from arbitrary bytes until a read fails; the first byte
// chooses the order of the reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20)
        return 0;
    const std::uint8_t pattern = data[0];
    MemoryReader reader(ByteBuffer(data + 1, static_cast<int>(size - 1)));
    for (int step = 0;; ++step) {
        const int choice = (pattern >> (2 * (step % 4))) & 3;
        bool ok = false;
        if (choice == 0) {
            std::u16string text;
            ok = read_wstring(reader, text);
        } else {
            int value = 0;
            ok = read_int(reader, value, choice == 3 ? 4 : choice);
        }
        if (!ok)
            break;
    }
    return 0;
}
