// Loads arbitrary bytes as the icon cache file into a cache holding 0 to 3 icons (the first byte
// says how many): every position kept names an icon held, and what the cache writes back reads
// back the same into a cache of as many icons.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/archive.h"
#include "services/icon_cache.h"

namespace {

class StringWriter : public ByteWriter {
public:
    int write(const void* buffer, int count) override {
        bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    bool is_open() const override { return true; }
    std::string bytes;
};

IconCache cache_of(int icons) {
    IconCache cache;
    for (int i = 0; i < icons; ++i)
        cache.add(static_cast<HICON>(0x1000 + 4 * i), u"held" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    return cache;
}

bool valid(const IconCache& cache) {
    for (const auto& [name, position] : cache.index())
        if (position < 0 || static_cast<std::size_t>(position) >= cache.icons().size() ||
            cache.find(name) != cache.icons()[static_cast<std::size_t>(position)])
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20)
        return 0;
    const int icons = data[0] % 4;
    IconCache cache = cache_of(icons);
    MemoryReader reader(ByteBuffer(data + 1, static_cast<int>(size - 1)));
    cache.load(reader);
    if (!valid(cache))
        __builtin_trap();
    StringWriter writer;
    if (!cache.save(writer))
        __builtin_trap();
    IconCache again = cache_of(icons);
    MemoryReader saved(ByteBuffer(writer.bytes.data(), static_cast<int>(writer.bytes.size())));
    if (!again.load(saved) || again.index() != cache.index())
        __builtin_trap();
    return 0;
}
