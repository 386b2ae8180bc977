#include "framework/graphics/bmp565.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/byte_stream.h"
#include "foundation/little_endian.h"
#include "platform/gdi/display_kit.h"

// File rows are copied straight into the bitmap.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int FILE_HEADER = 14;
constexpr int INFO_HEADER = 40;
// Larger images are refused: no skin picture comes near them.
constexpr std::int64_t MAX_SIDE = 8192;
// Tighter than the side limit alone: 8192 by 2048 just passes, 8192 by 4096 does not.
constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 24;

}  // namespace

std::unique_ptr<Surface565> read_bmp565(ByteReader& reader) {
    std::uint8_t file_header[FILE_HEADER] = {};
    std::uint8_t info[INFO_HEADER] = {};
    const int got = reader.read(file_header, FILE_HEADER) + reader.read(info, INFO_HEADER);
    if (read_le16(info + 14) != 16 || got < FILE_HEADER + INFO_HEADER) {
        return nullptr;
    }
    const std::uint32_t offset = read_le32(file_header + 10);
    const std::int32_t width = read_le32_signed(info + 4);
    const std::int32_t stored_height = read_le32_signed(info + 8);
    if (width <= 0 || stored_height == 0 || stored_height == INT_MIN || offset < FILE_HEADER + INFO_HEADER ||
        offset > INT_MAX) {
        return nullptr;
    }
    const std::int64_t height = stored_height < 0 ? -std::int64_t{stored_height} : stored_height;
    if (width > MAX_SIDE || height > MAX_SIDE || width * height > MAX_PIXELS) {
        return nullptr;
    }
    const int row_size = static_cast<int>((std::int64_t{16} * width + 31) / 32 * 4);
    const int row_bytes = width * 2;
    reader.skip(static_cast<int>(offset) - got);
    std::unique_ptr<Surface565> surface(create_memory_surface(width, static_cast<int>(height)));
    if (surface == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < height; ++i) {
        const int row = stored_height < 0 ? i : static_cast<int>(height) - 1 - i;
        auto* out = reinterpret_cast<std::uint8_t*>(surface->row(row));
        const int read = std::max(reader.read(out, row_bytes), 0);
        // Rows a short file lacks come out black rather than as leftover memory.
        std::memset(out + read, 0, static_cast<std::size_t>(row_bytes - read));
        if (read < row_bytes) {
            continue;
        }
        reader.skip(row_size - row_bytes);
    }
    return surface;
}
