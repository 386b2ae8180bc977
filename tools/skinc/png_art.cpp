#include "png_art.h"

#include <cstring>

#include <png.h>

#include "foundation/little_endian.h"
#include "platform/gdi/rgb565.h"

namespace {

// The key has bit 0x20 clear, so a marked color can never equal it: opaque magenta packs to 0xF81F
// and comes out as 0xF83F.
constexpr std::uint16_t KEY = 0xF81F;
constexpr std::uint16_t DRAWN = 0x20;

}  // namespace

std::uint16_t art_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a < 128)
        return KEY;
    const std::uint16_t color = pack_565(r, g, b);
    if (a == 255)
        return color | DRAWN;
    // Only fully opaque pixels carry the mark, whatever the lowest green bit of the color.
    const auto plain = static_cast<std::uint16_t>(color & ~DRAWN);
    // Clearing the mark can land on the key, as translucent magenta does; flipping the lowest blue
    // bit gives 0xF81E, one step darker, and keeps the pixel from turning transparent.
    return plain == KEY ? static_cast<std::uint16_t>(KEY ^ 1) : plain;
}

bool read_png(const std::string& bytes, RgbaImage& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > MAX_ART_SIDE || image.height > MAX_ART_SIDE) {
        png_image_free(&image);
        error = "image size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " is outside 1 to " + std::to_string(MAX_ART_SIDE);
        return false;
    }
    out.bytes.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<std::int32_t>(image.width);
    out.height = static_cast<std::int32_t>(image.height);
    return true;
}

bool write_png(const RgbaImage& in, std::string& bytes, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(in.width);
    image.height = static_cast<png_uint_32>(in.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, in.bytes.data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    bytes.assign(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, in.bytes.data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    bytes.resize(size);
    return true;
}

Art art_of(const RgbaImage& image) {
    Art art;
    art.width = image.width;
    art.height = image.height;
    art.pixels.resize(static_cast<std::size_t>(art.width) * static_cast<std::size_t>(art.height));
    const std::uint8_t* p = image.bytes.data();
    for (std::size_t i = 0; i < art.pixels.size(); ++i, p += 4)
        art.pixels[i] = art_pixel(p[0], p[1], p[2], p[3]);
    return art;
}

bool read_png_art(const std::string& bytes, Art& art, std::string& error) {
    RgbaImage image;
    if (!read_png(bytes, image, error))
        return false;
    art = art_of(image);
    return true;
}

std::vector<std::uint8_t> bmp_file(const Art& art) {
    constexpr std::size_t FILE_HEADER = 14;
    constexpr std::size_t INFO_HEADER = 40;
    constexpr std::size_t MASKS = 12;
    // BMP rows are padded to a multiple of four bytes: a width of 3 gives 6 bytes of pixels and a
    // row of 8.
    const std::size_t row = (2 * static_cast<std::size_t>(art.width) + 3) & ~std::size_t{3};
    const std::size_t offset = FILE_HEADER + INFO_HEADER + MASKS;
    std::vector<std::uint8_t> out(offset + row * static_cast<std::size_t>(art.height), 0);
    out[0] = 'B';
    out[1] = 'M';
    write_le32(&out[2], static_cast<std::uint32_t>(out.size()));
    write_le32(&out[10], static_cast<std::uint32_t>(offset));
    write_le32(&out[14], INFO_HEADER);
    write_le32(&out[18], static_cast<std::uint32_t>(art.width));
    write_le32(&out[22], static_cast<std::uint32_t>(art.height));  // bottom-up rows
    write_le16(&out[26], 1);
    write_le16(&out[28], 16);
    write_le32(&out[30], 3);  // BI_BITFIELDS
    write_le32(&out[34], static_cast<std::uint32_t>(row * static_cast<std::size_t>(art.height)));
    write_le32(&out[38], 2835);
    write_le32(&out[42], 2835);
    write_le32(&out[54], 0xF800);
    write_le32(&out[58], 0x07E0);
    write_le32(&out[62], 0x001F);
    for (std::int32_t y = 0; y < art.height; ++y) {
        const std::size_t at = offset + row * static_cast<std::size_t>(art.height - 1 - y);
        for (std::int32_t x = 0; x < art.width; ++x)
            write_le16(&out[at + 2 * static_cast<std::size_t>(x)],
                       art.pixels[static_cast<std::size_t>(y) * art.width + x]);
    }
    return out;
}
