/*
 * Turns a pixel function into the bytes of an encoded picture, held in memory without a temporary
 * file. rgb_rows lays the pixels out as packed rows, which png_bytes and jpeg_bytes hand to their
 * library; solid supplies the function for a one-colour picture.
 */
#pragma once
// Encoded test photos: PNG and JPEG files of a size whose pixels come from a function. Include
// it after the platform's headers: libjpeg defines TRUE and FALSE where they are missing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

struct Rgb {
    std::uint8_t r, g, b;
};
using PixelAt = std::function<Rgb(int x, int y)>;

inline std::vector<std::uint8_t> rgb_rows(int width, int height, const PixelAt& pixel) {
    std::vector<std::uint8_t> rows;
    // The cast comes first so that the product is computed in size_t; 2 x 2 pixels take 12 bytes.
    rows.reserve(static_cast<std::size_t>(width) * height * 3);
    // Rows run from the top and x moves fastest, so pixel (1, 0) fills bytes 3 to 5.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            rows.insert(rows.end(), {c.r, c.g, c.b});
        }
    return rows;
}

inline std::string png_bytes(int width, int height, const PixelAt& pixel) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const std::vector<std::uint8_t> rows = rgb_rows(width, height, pixel);
    // The first call has no buffer and only reports the size needed; the second writes. A row
    // stride of 0 means tightly packed rows.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr))
        return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rows.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

inline std::string jpeg_bytes(int width, int height, const PixelAt& pixel) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The standard handler ends the process on a fatal error, so no empty answer exists here as it
    // does for PNG.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and updates both variables by the time compression finishes;
    // the caller frees it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before, and the quality after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> rows = rgb_rows(width, height, pixel);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, which moves this pointer to the next row.
        JSAMPROW row = rows.data() + static_cast<std::size_t>(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

inline PixelAt solid(Rgb color) {
    return [color](int, int) { return color; };
}
