// Loads arbitrary bytes as a language file and translates every key it found.
#include <cstddef>
#include <cstdint>

#include "foundation/archive.h"
#include "framework/skin/language_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20)
        return 0;
    MemoryReader reader(ByteBuffer(data, static_cast<int>(size)));
    LanguageTable table;
    if (!table.load_from(reader, u"fuzz.lng")) {
        if (!table.texts.empty() || !table.file_name.empty())
            __builtin_trap();  // a refused file leaves the table as it was
        return 0;
    }
    if (table.texts.empty())
        __builtin_trap();  // a file without an entry is refused
    for (const auto& [key, text] : table.texts)
        if (key.empty() || table.translate(key) != text)
            __builtin_trap();
    return 0;
}
