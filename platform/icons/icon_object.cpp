#include "platform/icons/icon_object.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/icons/icons.h"

namespace {

std::atomic<std::size_t> g_icon_count{0};

// Icon files are small; anything larger is not an icon.
constexpr long PNG_FILE_LIMIT = 4L * 1024 * 1024;

// Grows with what it reads: an icon file is a few kilobytes, and a buffer of the limit made
// ready for each one cost more than decoding it.
bool read_file(const std::string& host_path, std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(host_path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    unsigned char block[16384];
    bool fits = true;
    for (std::size_t count; fits && (count = std::fread(block, 1, sizeof block, file)) > 0;) {
        fits = bytes.size() + count <= static_cast<std::size_t>(PNG_FILE_LIMIT);
        if (fits)
            bytes.insert(bytes.end(), block, block + count);
    }
    std::fclose(file);
    if (!fits)
        std::fprintf(stderr, "icons: %s is larger than %ld bytes, not an icon\n", host_path.c_str(), PNG_FILE_LIMIT);
    return fits;
}

std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

}  // namespace

IconObject::IconObject(ArgbImage image) : image_(std::move(image)) { ++g_icon_count; }

IconObject::~IconObject() { --g_icon_count; }

HICON icon_add(ArgbImage image) { return handle_add(std::make_shared<IconObject>(std::move(image))); }

std::shared_ptr<IconObject> icon_get(HICON icon) { return icon ? handle_get_as<IconObject>(icon) : nullptr; }

std::size_t icon_object_count() { return g_icon_count.load(); }

HICON create_icon_argb(int width, int height, const std::vector<std::uint32_t>& pixels) {
    if (width < 1 || height < 1 || width > ICON_MAX_SIDE || height > ICON_MAX_SIDE ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return 0;
    ArgbImage image{width, height, pixels};
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return icon_add(std::move(image));
}

bool icon_argb(HICON icon, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    const auto object = icon_get(icon);
    if (!object)
        return false;
    width = object->image().width;
    height = object->image().height;
    pixels = object->image().pixels;
    return true;
}

bool load_png_image(const std::string& host_path, ArgbImage& out) {
    std::vector<unsigned char> bytes;
    if (!read_file(host_path, bytes))
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "icons: %s is not a PNG image (%s)\n", host_path.c_str(), image.message);
        return false;
    }
    if (image.width < 1 || image.height < 1 || image.width > ICON_MAX_SIDE || image.height > ICON_MAX_SIDE) {
        std::fprintf(stderr, "icons: %s is %ux%u, outside 1 to %d pixels a side\n", host_path.c_str(), image.width,
                     image.height, ICON_MAX_SIDE);
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // B, G, R, A bytes: 0xAARRGGBB read as a little-endian word
    std::vector<unsigned char> rows(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr)) {
        std::fprintf(stderr, "icons: %s cannot be decoded (%s)\n", host_path.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        const unsigned char* p = &rows[i * 4];
        out.pixels[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
                        static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    return true;
}

ArgbImage scale_image(const ArgbImage& image, int width, int height) {
    if (width == image.width && height == image.height)
        return image;
    ArgbImage out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        // The source rows and columns that fall in this pixel, at least one of each.
        const int y0 = y * image.height / height;
        const int y1 = std::max(y0 + 1, (y + 1) * image.height / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * image.width / width;
            const int x1 = std::max(x0 + 1, (x + 1) * image.width / width);
            std::uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p = image.pixels[static_cast<std::size_t>(sy) * image.width + sx];
                    const std::uint32_t alpha = channel(p, 24);
                    a += alpha;
                    r += channel(p, 16) * alpha;
                    g += channel(p, 8) * alpha;
                    b += channel(p, 0) * alpha;
                }
            const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
            std::uint32_t pixel = 0;
            if (a != 0)
                pixel = static_cast<std::uint32_t>(a / n) << 24 | static_cast<std::uint32_t>(r / a) << 16 |
                        static_cast<std::uint32_t>(g / a) << 8 | static_cast<std::uint32_t>(b / a);
            out.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
        }
    }
    return out;
}

ArgbImage generic_file_image(int width, int height) {
    ArgbImage out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0)};
    const int left = width / 6, right = width - width / 6, top = height / 10, bottom = height - height / 10;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
            out.pixels[static_cast<std::size_t>(y) * width + x] = edge ? 0xFF606060u : 0xFFF4F4F4u;
        }
    return out;
}
