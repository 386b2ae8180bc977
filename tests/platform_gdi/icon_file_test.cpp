// Icon files as the icon objects read them: whole files of any size up to the limit, and no more.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/icons/icon_object.h"

namespace {

void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
    put_be32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    put_be32(png, crc32(body));
}

// An RGBA PNG of the pixels (0xAARRGGBB) with its image data stored, not compressed, so that the
// file is as large as its pixels.
std::string stored_png(int width, int height, const std::vector<std::uint32_t>& pixels) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            for (const int shift : {16, 8, 0, 24})
                raw += static_cast<char>((p >> shift) & 0xFF);
        }
    }
    std::string zlib = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (const unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        zlib += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        zlib += static_cast<char>(n & 0xFF);
        zlib += static_cast<char>(n >> 8);
        zlib += static_cast<char>(~n & 0xFF);
        zlib += static_cast<char>((~n >> 8) & 0xFF);
        zlib += raw.substr(at, n);
    }
    put_be32(zlib, (b << 16) | a);
    std::string header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib);
    put_chunk(png, "IEND", "");
    return png;
}

class IconFile : public ::testing::Test {
protected:
    std::string write(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
        return path_.string();
    }
    ~IconFile() override { std::filesystem::remove(path_); }

private:
    std::filesystem::path path_ =
        std::filesystem::path(::testing::TempDir()) /
        ("orv-icon-file-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
         std::to_string(std::random_device()()) + ".png");
};

TEST_F(IconFile, FilesOfEverySizeUpToTheLimitAreReadWhole) {
    std::mt19937 random(7);
    // From a few bytes to far past the reader's block of 16 KB.
    for (const int side : {1, 16, 64, 96, 181, 300}) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
        for (std::uint32_t& p : pixels)
            p = static_cast<std::uint32_t>(random()) | 0xFF000000u;
        const std::string path = write(stored_png(side, side, pixels));
        ArgbImage image;
        ASSERT_TRUE(load_png_image(path, image)) << side;
        EXPECT_EQ(image.width, side);
        EXPECT_EQ(image.height, side);
        EXPECT_EQ(image.pixels, pixels) << side;
    }
}

TEST_F(IconFile, AFileOverTheLimitIsNoIcon) {
    const std::vector<std::uint32_t> pixels(16, 0xFF102030u);
    std::string bytes = stored_png(4, 4, pixels);
    bytes.resize(4 * 1024 * 1024 + 1, '\0');  // a valid image followed by more than the limit allows
    ArgbImage image;
    EXPECT_FALSE(load_png_image(write(bytes), image));
    bytes.resize(4 * 1024 * 1024);
    EXPECT_TRUE(load_png_image(write(bytes), image)) << "a file of the limit is read";
}

}  // namespace
