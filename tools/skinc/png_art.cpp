/*
 * Decodes PNG bytes with libpng's simplified API and lays the result out as a BMP file, with an
 * Art between the two steps. Each RGBA pixel is folded into one 16-bit word, so alpha survives
 * only as a reserved key color and a mark in the lowest green bit. The rows stay top-down in the
 * Art and are turned over when the file is laid out.
 */
#include "png_art.h"

#include <cstring>

#include <png.h>

#include "foundation/little_endian.h"
#include "platform/rgb565.h"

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

bool read_png_art(const std::string& bytes, Art& art, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // The size is checked before the buffer is allocated, since 8192 x 8192 pixels already take
    // 256 MiB as RGBA; leaving here needs png_image_free because the begun read still holds
    // libpng's state.
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
        png_image_free(&image);
        error = "image size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " is outside 1 to 8192";
        return false;
    }
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    art.width = static_cast<std::int32_t>(image.width);
    art.height = static_cast<std::int32_t>(image.height);
    art.pixels.resize(static_cast<std::size_t>(art.width) * static_cast<std::size_t>(art.height));
    for (std::size_t i = 0; i < art.pixels.size(); ++i)
        art.pixels[i] = art_pixel(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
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
