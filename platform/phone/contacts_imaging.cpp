// The imaging factory: PNG through libpng's simplified reader, JPEG through libjpeg with an
// error handler that returns to the caller (libjpeg's own ends the process). Sizes are read from
// the header and checked before any pixel memory is taken; pixels are decoded as 8-bit RGB,
// scaled by averaging and drawn as 5-6-5.
#include "platform/gdi/gdi.h"
#include "platform/phone/com_object.h"
#include "platform/phone/imaging.h"
#include "platform/gdi/rgb565.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// After the platform's headers: libjpeg defines TRUE and FALSE only where they are missing.
#include <jpeglib.h>
#include <png.h>

const CLSID CLSID_ImagingFactory = {0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const IID IID_IImagingFactory = {0x327ABDA7, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

namespace {

constexpr std::size_t CHANNELS = 3;
constexpr BYTE PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr BYTE JPEG_SIGNATURE[3] = {0xFF, 0xD8, 0xFF};
// Transparent parts of a PNG show this background.
constexpr png_color WHITE = {0xFF, 0xFF, 0xFF};

// A header-only read fills width and height and leaves rgb empty. When rgb is filled it has no
// padding between rows, which the index arithmetic in scale, crop and blit_pixels relies on.
struct Pixels {
    UINT width = 0;
    UINT height = 0;
    std::vector<BYTE> rgb;  // rows top-down, CHANNELS bytes a pixel
};

bool starts_with(const std::vector<BYTE>& bytes, const BYTE* signature, std::size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
}

// Applied to sizes from headers and to sizes callers ask for. Refusing zero keeps the divisions in
// cover and scale defined, and the upper limit bounds the pixel buffers.
bool acceptable(UINT width, UINT height) {
    return width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE;
}

// PNG: the header first (to check the size), then the pixels over a white background.
bool read_png(const std::vector<BYTE>& bytes, bool header_only, Pixels& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    if (!acceptable(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    out.width = image.width;
    out.height = image.height;
    if (header_only) {
        png_image_free(&image);
        return true;
    }
    // This format has no alpha channel, so libpng blends transparency into the background passed
    // below. The row stride of 0 there means tightly packed rows, matching rgb.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(std::size_t{out.width} * out.height * CHANNELS);
    // finish_read frees the image's state whether it succeeds or not.
    return png_image_finish_read(&image, &WHITE, out.rgb.data(), 0, nullptr) != 0;
}

// manager has to stay the first member: libjpeg knows only the pointer to it, and jpeg_fail casts
// that pointer back to the JpegError around it to find the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Swallows libjpeg's warnings and trace messages. Warnings do not end decoding, so data libjpeg
// can recover from still yields an image.
void jpeg_quiet(j_common_ptr, int) {}

// The largest of libjpeg's reductions 1/1 to 1/8 that keeps at least min_width x min_height.
unsigned jpeg_reduction(UINT width, UINT height, UINT min_width, UINT min_height) {
    // Sizes are rounded up. For 1600 x 1200 and a minimum of 300 x 300, 1/8 gives 200 x 150, which
    // is too small, and 1/4 gives 400 x 300, so the result is 4. An image smaller than the minimum
    // ends at 1 and is enlarged later by scale.
    unsigned denominator = 8;
    while (denominator > 1 && ((width + denominator - 1) / denominator < min_width ||
                               (height + denominator - 1) / denominator < min_height))
        denominator /= 2;
    return denominator;
}

// JPEG, reduced while decoding when only a thumbnail of min_width x min_height is wanted (0: the
// whole image). Nothing here may own memory across the jump back from the error handler: out is
// the caller's.
bool read_jpeg(const std::vector<BYTE>& bytes, bool header_only, UINT min_width, UINT min_height, Pixels& out) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    error.manager.emit_message = jpeg_quiet;
    // setjmp returns 0 on the direct call; jpeg_fail comes back here with 1 from whichever libjpeg
    // call below failed, so one cleanup serves them all. out may be partly filled by then.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // libjpeg reads straight from bytes without copying them, so they must stay unchanged until
    // the decompressor is destroyed.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !acceptable(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out.width = info.image_width;
    out.height = info.image_height;
    if (header_only) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    // Output settings have to be made between reading the header and starting decompression. A
    // min_width of 0 selects full size.
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = min_width ? jpeg_reduction(out.width, out.height, min_width, min_height) : 1;
    jpeg_start_decompress(&info);
    // Rows now have the reduced length, so the header's size is replaced: 1600 x 1200 at 1/4
    // becomes 400 x 300.
    out.width = info.output_width;
    out.height = info.output_height;
    if (info.output_components != static_cast<int>(CHANNELS) || !acceptable(out.width, out.height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out.rgb.resize(std::size_t{out.width} * out.height * CHANNELS);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgb.data() + std::size_t{info.output_scanline} * out.width * CHANNELS;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The leading bytes alone choose the format. The minimum size affects only JPEG; a PNG comes back
// at full size and scale does the whole reduction.
bool read_image(const std::vector<BYTE>& bytes, bool header_only, UINT min_width, UINT min_height, Pixels& out) {
    if (starts_with(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE))
        return read_png(bytes, header_only, out);
    if (starts_with(bytes, JPEG_SIGNATURE, sizeof JPEG_SIGNATURE))
        return read_jpeg(bytes, header_only, min_width, min_height, out);
    return false;
}

// The span of source cells [first, last) that destination cell i of count covers.
void cover(UINT i, UINT count, UINT source, UINT& first, UINT& last) {
    // The product is taken in 64 bits so it cannot overflow. Shrinking 10 cells to 3, i = 1 covers
    // [3, 6). Enlarging 2 to 4, i = 0 gives 0 for both ends, and the max raises last to 1; without
    // it the span would be empty and scale would divide by zero.
    first = static_cast<UINT>(std::uint64_t{i} * source / count);
    last = std::max(first + 1, static_cast<UINT>((std::uint64_t{i} + 1) * source / count));
}

// Each destination pixel is the average of the source pixels it covers (at least one).
Pixels scale(const Pixels& source, UINT width, UINT height) {
    if (source.width == width && source.height == height)
        return source;
    Pixels out;
    out.width = width;
    out.height = height;
    out.rgb.resize(std::size_t{width} * height * CHANNELS);
    for (UINT y = 0; y < height; ++y) {
        UINT y0 = 0, y1 = 0;
        cover(y, height, source.height, y0, y1);
        for (UINT x = 0; x < width; ++x) {
            UINT x0 = 0, x1 = 0;
            cover(x, width, source.width, x0, x1);
            // The sums are 64-bit because a large span of 8-bit values can exceed 32 bits. The
            // division drops the fraction: 10, 20 and 31 add up to 61 and give 20.
            std::uint64_t sum[CHANNELS] = {};
            for (UINT sy = y0; sy < y1; ++sy)
                for (UINT sx = x0; sx < x1; ++sx)
                    for (std::size_t c = 0; c < CHANNELS; ++c)
                        sum[c] += source.rgb[(std::size_t{sy} * source.width + sx) * CHANNELS + c];
            const std::uint64_t cells = std::uint64_t{y1 - y0} * (x1 - x0);
            for (std::size_t c = 0; c < CHANNELS; ++c)
                out.rgb[(std::size_t{y} * width + x) * CHANNELS + c] = static_cast<BYTE>(sum[c] / cells);
        }
    }
    return out;
}

// rect must be non-empty and lie inside source, which Draw checks beforehand. With a source 10
// pixels wide and rect at left 2, top 1, copying starts at byte (1 * 10 + 2) * 3 = 36.
Pixels crop(const Pixels& source, const RECT& rect) {
    Pixels out;
    out.width = static_cast<UINT>(rect.right - rect.left);
    out.height = static_cast<UINT>(rect.bottom - rect.top);
    out.rgb.resize(std::size_t{out.width} * out.height * CHANNELS);
    for (UINT y = 0; y < out.height; ++y)
        std::memcpy(&out.rgb[std::size_t{y} * out.width * CHANNELS],
                    &source.rgb[((std::size_t{y} + rect.top) * source.width + rect.left) * CHANNELS],
                    std::size_t{out.width} * CHANNELS);
    return out;
}

// Copies the pixels into the bitmap of dc at (x, y) through a section of their own.
HRESULT blit_pixels(const Pixels& pixels, HDC dc, int x, int y) {
    // The negative height makes the section top-down, matching the row order of Pixels.
    const BITMAPINFO info = bitfields_565_info(static_cast<LONG>(pixels.width), -static_cast<LONG>(pixels.height));
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    if (!bitmap)
        return E_OUTOFMEMORY;
    // Rows of a section start on 4-byte boundaries: 3 pixels take 6 bytes and are padded to 8.
    const std::size_t pitch = (2 * std::size_t{pixels.width} + 3) & ~std::size_t{3};
    for (UINT row = 0; row < pixels.height; ++row) {
        auto* line = reinterpret_cast<std::uint16_t*>(static_cast<BYTE*>(bits) + row * pitch);
        const BYTE* rgb = &pixels.rgb[std::size_t{row} * pixels.width * CHANNELS];
        for (UINT column = 0; column < pixels.width; ++column, rgb += CHANNELS)
            line[column] = pack_565(rgb[0], rgb[1], rgb[2]);
    }
    const HDC source = CreateCompatibleDC(0);
    const HGDIOBJ previous = source ? SelectObject(source, bitmap) : 0;
    const BOOL drawn = source && BitBlt(dc, x, y, static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                                        source, 0, 0, SRCCOPY);
    if (source) {
        // The bitmap is deselected first, because GDI does not delete one that is still selected
        // into a device context.
        SelectObject(source, previous);
        DeleteDC(source);
    }
    DeleteObject(bitmap);
    return drawn ? S_OK : E_FAIL;
}

// An image: the encoded bytes of a checked header, or decoded pixels (a thumbnail).
class Image : public ComObject<IImage> {
public:
    // The bytes stay encoded and are decoded afresh for each Draw or GetThumbnail; pixels_ then
    // holds only the size.
    Image(std::vector<BYTE> bytes, UINT width, UINT height) : bytes_(std::move(bytes)) {
        pixels_.width = width;
        pixels_.height = height;
    }
    explicit Image(Pixels pixels) : pixels_(std::move(pixels)), decoded_(true) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return answer_for(iid, object); }

    HRESULT GetImageInfo(ImageInfo* info) override {
        if (!info)
            return E_POINTER;
        *info = {pixels_.width, pixels_.height};
        return S_OK;
    }

    HRESULT GetThumbnail(UINT width, UINT height, IImage** thumbnail) override {
        if (!thumbnail)
            return E_POINTER;
        *thumbnail = nullptr;
        if (!acceptable(width, height))
            return E_INVALIDARG;
        // Decoding may already reduce a JPEG towards the requested size; scale then produces it
        // exactly. Proportions are not kept: the picture is stretched to width x height.
        Pixels pixels;
        if (!decode(width, height, pixels))
            return E_IMAGE_FORMAT;
        *thumbnail = new Image(scale(pixels, width, height));
        return S_OK;
    }

    HRESULT Draw(HDC dc, const RECT* destination, const RECT* source) override {
        if (!destination)
            return E_POINTER;
        const LONG width = destination->right - destination->left;
        const LONG height = destination->bottom - destination->top;
        if (width <= 0 || height <= 0 || !acceptable(static_cast<UINT>(width), static_cast<UINT>(height)))
            return E_INVALIDARG;
        // Decoded at full size, so that source is measured in the image's own pixels, and cropped
        // before scaling, so that pixels outside source do not blend into the edges.
        Pixels pixels;
        if (!decode(0, 0, pixels))
            return E_IMAGE_FORMAT;
        if (source) {
            if (source->left < 0 || source->top < 0 || source->right > static_cast<LONG>(pixels.width) ||
                source->bottom > static_cast<LONG>(pixels.height) || source->left >= source->right ||
                source->top >= source->bottom)
                return E_INVALIDARG;
            pixels = crop(pixels, *source);
        }
        return blit_pixels(scale(pixels, static_cast<UINT>(width), static_cast<UINT>(height)), dc, destination->left,
                           destination->top);
    }

private:
    // The pixels, reduced while decoding to no less than min_width x min_height when given.
    bool decode(UINT min_width, UINT min_height, Pixels& pixels) const {
        // A thumbnail has no encoded bytes to go back to, so its pixels are copied and the minimum
        // size is ignored.
        if (decoded_) {
            pixels = pixels_;
            return true;
        }
        return read_image(bytes_, false, min_width, min_height, pixels);
    }

    std::vector<BYTE> bytes_;
    Pixels pixels_;
    bool decoded_ = false;
};

HRESULT image_from_bytes(std::vector<BYTE> bytes, IImage** image) {
    if (!image)
        return E_POINTER;
    *image = nullptr;
    // Only the header is read here, so damage further into the data shows up later, as
    // E_IMAGE_FORMAT from Draw or GetThumbnail.
    Pixels header;
    if (!read_image(bytes, true, 0, 0, header))
        return E_IMAGE_FORMAT;
    *image = new Image(std::move(bytes), header.width, header.height);
    return S_OK;
}

class ImagingFactory : public ComObject<IImagingFactory> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override { return answer_for(iid, object, IID_IImagingFactory); }

    HRESULT CreateImageFromStream(IStream* stream, IImage** image) override {
        if (!stream)
            return E_POINTER;
        std::vector<BYTE> bytes;
        BYTE block[16384];
        for (;;) {
            ULONG read = 0;
            const HRESULT result = stream->Read(block, sizeof block, &read);
            if (FAILED(result))
                return result;
            if (bytes.size() + read > IMAGE_MAX_BYTES)
                return E_IMAGE_FORMAT;
            bytes.insert(bytes.end(), block, block + read);
            // A block that is not filled ends the loop: 40000 bytes can arrive as 16384, 16384 and
            // 7232.
            if (read < sizeof block)
                break;
        }
        return image_from_bytes(std::move(bytes), image);
    }

    HRESULT CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag, IImage** image) override {
        // A null buffer with size 0 passes this test, becomes an empty vector and is then refused
        // for lacking a signature.
        if (!buffer && size)
            return E_POINTER;
        if (size > IMAGE_MAX_BYTES)
            return E_IMAGE_FORMAT;
        const auto* bytes = static_cast<const BYTE*>(buffer);
        return image_from_bytes(std::vector<BYTE>(bytes, bytes + size), image);
    }
};

}  // namespace

HRESULT create_imaging_factory(REFIID iid, void** object) { return hand_out<ImagingFactory>(iid, object); }
