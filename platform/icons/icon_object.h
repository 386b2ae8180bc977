#pragma once
// Inside the icon objects: the ARGB image behind an icon handle, PNG decoding and scaling.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle_table.h"

struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top-down
};

class IconObject : public KernelObject {
public:
    explicit IconObject(ArgbImage image);
    ~IconObject() override;
    IconObject(const IconObject&) = delete;
    IconObject& operator=(const IconObject&) = delete;

    const ArgbImage& image() const { return image_; }

private:
    ArgbImage image_;
};

HICON icon_add(ArgbImage image);
std::shared_ptr<IconObject> icon_get(HICON icon);

// A PNG file of at most ICON_MAX_SIDE pixels a side; false (with a log line on stderr) for a
// missing, oversized or undecodable file.
bool load_png_image(const std::string& host_path, ArgbImage& out);
// Area-averaged with premultiplied alpha; the image itself when the size already fits.
ArgbImage scale_image(const ArgbImage& image, int width, int height);
// The icon of files without one of their own: a plain page of the size.
ArgbImage generic_file_image(int width, int height);
