// icongen OUT.png SIZE RRGGBB: a plain program icon, a rounded square of the color with a light
// rim, for devices built without an icon theme. Writes an RGBA PNG with stored deflate blocks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Table-driven CRC-32 that starts from all ones and returns the value without the final inversion,
// which the caller must apply, as chunk does.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Highest byte first, the order of PNG's numbers and of the checksum that ends a zlib stream.
void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, but the CRC covers the type as well, so both are joined in
// body first. Exactly four characters of type are read.
void chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks.
Bytes stored_zlib(const Bytes& raw) {
    // The two header bytes read as one number, 0x7801 or 30721, must be a multiple of 31: it is 31
    // times 991.
    Bytes out{0x78, 0x01};
    std::size_t offset = 0;
    // The test comes last so that empty input still gets its one final block.
    do {
        // A stored block's length has 16 bits. An icon of size 128 has 128 * (1 + 512) = 65664 raw
        // bytes, which become blocks of 65535 and 129.
        const std::size_t size = std::min<std::size_t>(raw.size() - offset, 65535);
        out.push_back(offset + size == raw.size() ? 1 : 0);
        // The length and then its complement, both low byte first, unlike the numbers put32
        // writes.
        out.push_back(static_cast<std::uint8_t>(size));
        out.push_back(static_cast<std::uint8_t>(size >> 8));
        out.push_back(static_cast<std::uint8_t>(~size));
        out.push_back(static_cast<std::uint8_t>(~size >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                   raw.begin() + static_cast<std::ptrdiff_t>(offset + size));
        offset += size;
    } while (offset < raw.size());
    // Adler-32 of the uncompressed bytes. Reducing after each byte keeps both sums below 65521, so
    // they fit the two halves of the final number.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: icongen OUT.png SIZE RRGGBB\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    const unsigned long color = std::strtoul(argv[3], nullptr, 16);
    if (size < 8 || size > 1024) {
        std::fprintf(stderr, "icongen: size %s outside 8 to 1024\n", argv[2]);
        return 2;
    }
    // Size 64 gives radius 10, rim 2 and inset 4. The rim is at least 1, since size / 32 is 0 for
    // icons below 32.
    const int radius = size / 6, rim = std::max(1, size / 32), inset = size / 16;
    Bytes raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < size; ++x) {
            // Distance outside the rounded square's inner corner box.
            const int lo = inset + radius, hi = size - 1 - inset - radius;
            // Zero between lo and hi, so beside a straight side only one axis counts. At size 64,
            // lo is 14: in row 30, x = 4 gives 100, just inside the squared radius, and x = 3
            // gives 121, outside.
            const int dx = x < lo ? lo - x : (x > hi ? x - hi : 0);
            const int dy = y < lo ? lo - y : (y > hi ? y - hi : 0);
            const int distance2 = dx * dx + dy * dy;
            const bool inside = distance2 <= radius * radius;
            const bool edge = inside && distance2 > (radius - rim) * (radius - rim);
            // This also holds for pixels beyond the shape; they take the rim's color but stay
            // invisible through their alpha of 0.
            const bool border =
                x - inset < rim || y - inset < rim || size - 1 - inset - x < rim || size - 1 - inset - y < rim;
            const unsigned long pixel = edge || border ? 0xF0F0F0 : color;
            raw.push_back(static_cast<std::uint8_t>(pixel >> 16));
            raw.push_back(static_cast<std::uint8_t>(pixel >> 8));
            raw.push_back(static_cast<std::uint8_t>(pixel));
            raw.push_back(inside ? 0xFF : 0);
        }
    }
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, static_cast<std::uint32_t>(size));
    put32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", stored_zlib(raw));
    chunk(png, "IEND", {});
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(png.data(), 1, png.size(), file) != png.size()) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[1]);
        if (file)
            std::fclose(file);
        return 1;
    }
    // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed
    // write.
    return std::fclose(file) == 0 ? 0 : 1;
}
