#include "svg_art.h"

#include <cmath>
#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace {

// The size an SVG's width and height are taken at, in pixels a CSS inch.
constexpr double SVG_DPI = 96.0;

struct HandleFree {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// The message of a GError, which is freed.
std::string take_message(GError* failure, const char* otherwise) {
    const std::string message = failure != nullptr && failure->message != nullptr ? failure->message : otherwise;
    g_clear_error(&failure);
    return message;
}

bool whole_side(double side) { return side >= 1 && side <= MAX_ART_SIDE && side == std::floor(side); }

// Cairo's premultiplied pixels as straight RGBA, rounded as cairo's own PNG writer rounds them.
void straighten(cairo_surface_t* surface, RgbaImage& image) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    image.bytes.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    std::uint8_t* out = image.bytes.data();
    for (std::int32_t y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::int32_t x = 0; x < image.width; ++x, out += 4) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t alpha = pixel >> 24;
            if (alpha == 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t value = (pixel >> (16 - 8 * c)) & 0xFF;
                out[c] = static_cast<std::uint8_t>((value * 255 + alpha / 2) / alpha);
            }
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
}

std::string base64(const std::string& bytes) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += DIGITS[(group >> 18) & 63];
        out += DIGITS[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? DIGITS[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? DIGITS[group & 63] : '=';
    }
    return out;
}

}  // namespace

bool render_svg(const std::string& svg, RgbaImage& image, std::string& error) {
    GError* failure = nullptr;
    const std::unique_ptr<RsvgHandle, HandleFree> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &failure));
    if (!handle) {
        error = "librsvg cannot read it: " + take_message(failure, "not an SVG drawing");
        return false;
    }
    rsvg_handle_set_dpi(handle.get(), SVG_DPI);
    double width = 0;
    double height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        error = "the drawing does not give its width and height";
        return false;
    }
    if (!whole_side(width) || !whole_side(height)) {
        error = "the drawing measures " + std::to_string(width) + " x " + std::to_string(height) +
                ", not whole pixels from 1 to " + std::to_string(MAX_ART_SIDE) + " a side";
        return false;
    }
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    const std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    const std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
        error = "cairo cannot make a surface of that size";
        return false;
    }
    const RsvgRectangle viewport{0, 0, width, height};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &failure)) {
        error = "librsvg cannot draw it: " + take_message(failure, "drawing failed");
        return false;
    }
    straighten(surface.get(), image);
    return true;
}

bool render_edge(const RgbaImage& drawing, Edge edge, RgbaImage& image, std::string& error) {
    std::string png;
    if (!write_png(drawing, png, error))
        return false;
    const char* matrix = edge == Edge::Coverage ? "0 0 0 1 0  0 0 0 1 0  0 0 0 1 0  0 0 0 0 1"
                                                : "1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 0 1";
    const std::string size =
        "width=\"" + std::to_string(drawing.width) + "\" height=\"" + std::to_string(drawing.height) + "\"";
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + size + ">"
        "<filter id=\"f\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" color-interpolation-filters=\"sRGB\">"
        "<feColorMatrix type=\"matrix\" values=\"" + matrix + "\"/></filter>"
        "<image xlink:href=\"data:image/png;base64," + base64(png) + "\" " + size + " filter=\"url(#f)\"/></svg>\n";
    return render_svg(svg, image, error);
}
