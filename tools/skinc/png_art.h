#pragma once
// Skin art: PNG images with alpha in, 16-bit 5-6-5 BMP files out.
#include <cstdint>
#include <string>
#include <vector>

// Straight (not premultiplied) 8-bit RGBA, rows top-down, as a PNG file holds it.
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;  // 4 a pixel
};

struct Art {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;  // 5-6-5, rows top-down
};

// The largest art side the shell reads.
constexpr std::int32_t MAX_ART_SIDE = 8192;

// The image of a PNG file's bytes; false with a reason when they cannot be read.
bool read_png(const std::string& bytes, RgbaImage& image, std::string& error);
// A PNG file of the image; false with a reason when libpng cannot write it.
bool write_png(const RgbaImage& image, std::string& bytes, std::string& error);
// The 5-6-5 art of an image, pixel by pixel through art_pixel.
Art art_of(const RgbaImage& image);
// The art of a PNG file's bytes; false with a reason when they cannot be read.
bool read_png_art(const std::string& bytes, Art& art, std::string& error);
// The 5-6-5 pixel of an RGBA pixel: the transparent key 0xF81F below half alpha, the color with
// the drawn mark 0x20 when fully opaque, the color without the mark (never the key) in between.
std::uint16_t art_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// A 16-bit BI_BITFIELDS bitmap file of the art.
std::vector<std::uint8_t> bmp_file(const Art& art);
