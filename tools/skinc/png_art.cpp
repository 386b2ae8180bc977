#include "png_art.h"

#include <cstring>

#include <png.h>

namespace {

constexpr std::uint16_t key = 0xF81F;
constexpr std::uint16_t drawn = 0x20;

void put(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::uint16_t art_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a < 128)
        return key;
    const auto color = static_cast<std::uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
    if (a == 255)
        return color | drawn;
    // Only fully opaque pixels carry the mark, whatever the lowest green bit of the color.
    const auto plain = static_cast<std::uint16_t>(color & ~drawn);
    return plain == key ? static_cast<std::uint16_t>(key ^ 1) : plain;
}

bool read_png_art(const std::string& path, Art& art, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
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
    constexpr std::size_t file_header = 14;
    constexpr std::size_t info_header = 40;
    constexpr std::size_t masks = 12;
    const std::size_t row = (2 * static_cast<std::size_t>(art.width) + 3) & ~std::size_t{3};
    const std::size_t offset = file_header + info_header + masks;
    std::vector<std::uint8_t> out(offset + row * static_cast<std::size_t>(art.height), 0);
    out[0] = 'B';
    out[1] = 'M';
    put(out, 2, static_cast<std::uint32_t>(out.size()), 4);
    put(out, 10, static_cast<std::uint32_t>(offset), 4);
    put(out, 14, info_header, 4);
    put(out, 18, static_cast<std::uint32_t>(art.width), 4);
    put(out, 22, static_cast<std::uint32_t>(art.height), 4);  // bottom-up rows
    put(out, 26, 1, 2);
    put(out, 28, 16, 2);
    put(out, 30, 3, 4);  // BI_BITFIELDS
    put(out, 34, static_cast<std::uint32_t>(row * static_cast<std::size_t>(art.height)), 4);
    put(out, 38, 2835, 4);
    put(out, 42, 2835, 4);
    put(out, 54, 0xF800, 4);
    put(out, 58, 0x07E0, 4);
    put(out, 62, 0x001F, 4);
    for (std::int32_t y = 0; y < art.height; ++y) {
        const std::size_t at = offset + row * static_cast<std::size_t>(art.height - 1 - y);
        for (std::int32_t x = 0; x < art.width; ++x)
            put(out, at + 2 * static_cast<std::size_t>(x), art.pixels[static_cast<std::size_t>(y) * art.width + x], 2);
    }
    return out;
}
