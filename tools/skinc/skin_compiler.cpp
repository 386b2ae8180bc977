/*
 * Compiles source text into skin bytes and makes the picture bitmaps the skin refers to. The
 * source is parsed and its tables completed, then each picture is found as PNG or BMP art, turned
 * into a bitmap, read back for its size and handed to the sink. Those sizes replace the
 * whole-picture shorthand before the binary is written and checked by parsing it. The sink runs
 * before the skin is known to be good, so a caller must hold the pictures back until compile_skin
 * returns.
 */
#include "skin_compiler.h"

#include <memory>
#include <unordered_map>

#include "file_io.h"
#include "foundation/archive.h"
#include "framework/graphics/bmp565.h"
#include "framework/skin/skin_file.h"
#include "platform/display_kit.h"
#include "png_art.h"
#include "skin_binary.h"
#include "skin_source.h"

namespace fs = std::filesystem;

namespace {

struct Size {
    int width = 0;
    int height = 0;
};

// A picture name is a plain file name beside the skin.
bool plain_name(const std::string& name) {
    // The name is joined to the art folder here and to the output folder by the caller, so
    // separators, colons and the two dot names are refused; a name like a..b passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// The line of the first picture attribute naming each art.
void picture_lines(const std::vector<SourceNode>& nodes, std::unordered_map<std::string, int>& lines) {
    // operator[] gives 0 for a name not seen yet, so 0 stands for no line; the lowest line wins,
    // whatever order the tree is walked in.
    for (const SourceNode& n : nodes) {
        for (const Attribute& a : n.attributes)
            if (a.kind == Kind::Picture && (lines[a.text] == 0 || a.line < lines[a.text]))
                lines[a.text] = a.line;
        picture_lines(n.children, lines);
    }
}

[[noreturn]] void bad_art(const Picture& p, const std::string& why) {
    throw SourceError(p.line, "picture \"" + p.name + "\": " + p.art.string() + ": " + why);
}

// A PNG is converted; a 16-bit bitmap is copied as it stands.
void make_bitmap(Picture& p, const std::string& data, bool is_png) {
    if (!is_png) {
        p.bitmap.assign(data.begin(), data.end());
        return;
    }
    Art art;
    std::string error;
    if (!read_png_art(data, art, error))
        bad_art(p, error);
    p.bitmap = bmp_file(art);
}

// The bitmap's size as the shell's reader sees it; what that reader refuses is refused here.
Size bitmap_size(const Picture& p) {
    const ByteBuffer buffer(p.bitmap.data(), static_cast<int>(p.bitmap.size()));
    MemoryReader reader(buffer);
    const std::unique_ptr<Surface565> surface(read_bmp565(reader));
    if (!surface)
        bad_art(p, "not a 16-bit bitmap that the shell reads (1 to 8192 pixels a side, 16 Mi pixels in all)");
    return {surface->width, surface->height};
}

// The picture's art: NAME.png beside the source, converted, or else NAME.bmp, copied.
Size make_picture(Picture& p, const fs::path& art_dir) {
    if (!plain_name(p.name))
        throw SourceError(p.line, "picture name \"" + p.name + "\" must be a plain file name");
    const fs::path png = art_dir / (p.name + ".png");
    const fs::path bmp = art_dir / (p.name + ".bmp");
    std::error_code ignored;
    // symlink_status does not follow links, so a broken NAME.png link still counts as present and
    // fails on reading, instead of quietly giving way to NAME.bmp.
    const bool is_png = fs::exists(fs::symlink_status(png, ignored));
    if (!is_png && !fs::exists(fs::symlink_status(bmp, ignored)))
        throw SourceError(p.line, "picture \"" + p.name + "\" has no art: neither " + png.string() + " nor " +
                                      bmp.string() + " exists");
    p.art = is_png ? png : bmp;
    std::string data;
    std::string error;
    if (!read_regular_file(p.art, MAX_ART_BYTES, data, error))
        bad_art(p, error);
    make_bitmap(p, data, is_png);
    return bitmap_size(p);
}

// The whole-picture shorthand becomes stops over the art's whole area (the middle stretch).
void resolve_whole_pictures(std::vector<SourceNode>& nodes, const std::unordered_map<std::string, Size>& sizes) {
    for (SourceNode& n : nodes) {
        for (Attribute& a : n.attributes) {
            if (a.kind != Kind::Picture || !a.whole_picture)
                continue;
            const Size size = sizes.at(a.text);
            const auto w = static_cast<std::uint16_t>(size.width);
            const auto h = static_cast<std::uint16_t>(size.height);
            // For a 40 x 20 picture the x stops are 0, 0, 40, 40: the outer bands have no width
            // and the middle one takes it all.
            a.xs = {0, 0, w, w};
            a.ys = {0, 0, h, h};
            a.whole_picture = false;
        }
        resolve_whole_pictures(n.children, sizes);
    }
}

}  // namespace

std::vector<std::uint8_t> compile_skin(const std::string& text, const fs::path& art_dir, const PictureSink& sink) {
    SourceSkin skin = parse_source(text);
    complete_tables(skin);
    std::unordered_map<std::string, int> lines;
    picture_lines(skin.nodes, lines);
    std::unordered_map<std::string, Size> sizes;
    for (const std::string& name : skin.pictures) {
        if (sizes.count(name) != 0)
            continue;  // named twice in the table: made once
        Picture p;
        p.name = name;
        // A picture listed in the table but used by no attribute has no line of its own, so errors
        // point at the table.
        p.line = lines[name] != 0 ? lines[name] : skin.pictures_line;
        sizes[name] = make_picture(p, art_dir);
        sink(p);
    }
    // write_binary throws on a picture still in shorthand, so this has to come first.
    resolve_whole_pictures(skin.nodes, sizes);
    std::vector<std::uint8_t> bytes = write_binary(skin);
    const SkinFile check(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
    if (!check.ok())
        throw SourceError(0, "the skin written does not check: " + check.error());
    return bytes;
}
