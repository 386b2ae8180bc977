#include "skin_compiler.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "art_search.h"
#include "closest_name.h"
#include "file_io.h"
#include "foundation/archive.h"
#include "framework/graphics/bmp565.h"
#include "framework/skin/skin_file.h"
#include "platform/gdi/display_kit.h"
#include "png_art.h"
#include "skin_binary.h"
#include "skin_source.h"
#include "svg_art.h"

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

template <typename Visit>
void each_attribute(std::vector<SourceNode>& nodes, const Visit& visit) {
    for (SourceNode& n : nodes) {
        for (Attribute& a : n.attributes)
            visit(a);
        each_attribute(n.children, visit);
    }
}

// The line of the first picture attribute naming each art.
void picture_lines(std::vector<SourceNode>& nodes, std::unordered_map<std::string, int>& lines) {
    each_attribute(nodes, [&](const Attribute& a) {
        if (a.kind == Kind::Picture && (lines[a.text] == 0 || a.line < lines[a.text]))
            lines[a.text] = a.line;
    });
}

void recolor_source(SourceSkin& skin, const Palette& palette) {
    each_attribute(skin.nodes, [&](Attribute& a) {
        if (a.kind != Kind::Color)
            return;
        const auto rgb = recolor({a.rgba[0], a.rgba[1], a.rgba[2]}, palette);
        std::copy(rgb.begin(), rgb.end(), a.rgba.begin());
    });
}

// Every picture name takes the prefix; the art of each is found by the name the source gave.
class PictureNames {
public:
    explicit PictureNames(const std::string& prefix) : prefix_(prefix) {}

    void rename(SourceSkin& skin) {
        for (std::string& name : skin.pictures)
            name = own(name, skin.pictures_line);
        each_attribute(skin.nodes, [&](Attribute& a) {
            if (a.kind == Kind::Picture)
                a.text = own(a.text, a.line);
        });
    }
    const std::string& source_name(const std::string& name) const { return source_.at(name); }

private:
    std::string own(const std::string& name, int line) {
        const std::string out = name.rfind(prefix_, 0) == 0 ? name : prefix_ + name;
        const auto [at, added] = source_.emplace(out, name);
        if (!added && at->second != name)
            throw SourceError(line, "pictures \"" + at->second + "\" and \"" + name + "\" would both be " + out +
                                        ".bmp");
        return out;
    }
    std::string prefix_;
    std::map<std::string, std::string> source_;  // each picture's name as the source gave it
};

class PictureMaker {
public:
    PictureMaker(const fs::path& art_dir, const SkinOptions& options) : palette_(options.palette) {
        for (const fs::path& dir : options.own_art)
            folders_.push_back({dir, false});
        folders_.push_back({art_dir, true});
        folders_.push_back({art_dir / "art", true});
    }

    // The picture's bitmap from its art; its size as the shell's reader sees it.
    Size make(PictureFile& p) {
        const std::string& source_name = p.source_name;
        if (!plain_name(source_name) || !plain_name(p.name))
            throw SourceError(p.line, "picture name \"" + source_name + "\" must be a plain file name");
        const std::optional<ArtFile> art = find_art(source_name, folders_);
        if (!art)
            throw SourceError(p.line, "picture \"" + source_name + "\" has no art: no " + source_name +
                                          ".png, .bmp or .svg (nor the .svg it is made from) in " + searched() +
                                          did_you_mean(source_name, art_names(folders_)));
        p.art = art->path;
        make_bitmap(p, *art);
        return bitmap_size(p);
    }

private:
    std::string searched() const {
        std::string out;
        for (const ArtFolder& f : folders_)
            out += (out.empty() ? "" : ", ") + f.dir.string();
        return out;
    }

    [[noreturn]] static void bad_art(const PictureFile& p, const std::string& why) {
        throw SourceError(p.line, "picture \"" + p.source_name + "\": " + p.art.string() + ": " + why);
    }

    std::string read(const PictureFile& p) const {
        std::string data;
        std::string error;
        if (!read_regular_file(p.art, MAX_ART_BYTES, data, error))
            bad_art(p, error);
        return data;
    }

    // A drawing is rendered once, whichever of its pictures asks first.
    const RgbaImage& drawing(const PictureFile& p, bool recolor) {
        const auto known = drawings_.find(p.art);
        if (known != drawings_.end())
            return known->second;
        std::string svg = read(p);
        if (recolor)
            svg = recolor_text(svg, palette_);
        RgbaImage image;
        std::string error;
        if (!render_svg(svg, image, error))
            bad_art(p, error);
        return drawings_.emplace(p.art, std::move(image)).first->second;
    }

    RgbaImage edge(const PictureFile& p, const RgbaImage& drawn, Edge kind) {
        RgbaImage image;
        std::string error;
        if (!render_edge(drawn, kind, image, error))
            bad_art(p, error);
        return image;
    }

    // A PNG or SVG is converted; a 16-bit bitmap is copied as it stands.
    void make_bitmap(PictureFile& p, const ArtFile& art) {
        switch (art.kind) {
        case ArtKind::Bitmap: {
            const std::string data = read(p);
            p.bitmap.assign(data.begin(), data.end());
            return;
        }
        case ArtKind::Png: {
            Art pixels;
            std::string error;
            if (!read_png_art(read(p), pixels, error))
                bad_art(p, error);
            p.bitmap = bmp_file(pixels);
            return;
        }
        case ArtKind::Svg:
            p.bitmap = bmp_file(art_of(drawing(p, art.recolor)));
            return;
        case ArtKind::SvgColors:
            p.bitmap = bmp_file(art_of(edge(p, drawing(p, art.recolor), Edge::Colors)));
            return;
        case ArtKind::SvgCoverage:
            p.bitmap = bmp_file(art_of(edge(p, drawing(p, art.recolor), Edge::Coverage)));
            return;
        }
    }

    // What the shell's reader refuses is refused here.
    static Size bitmap_size(const PictureFile& p) {
        const ByteBuffer buffer(p.bitmap.data(), static_cast<int>(p.bitmap.size()));
        MemoryReader reader(buffer);
        const std::unique_ptr<Surface565> surface(read_bmp565(reader));
        if (!surface)
            bad_art(p, "not a 16-bit bitmap that the shell reads (1 to 8192 pixels a side, 16 Mi pixels in all)");
        return {surface->width, surface->height};
    }

    std::vector<ArtFolder> folders_;
    Palette palette_;
    std::map<fs::path, RgbaImage> drawings_;
};

// The whole-picture shorthand becomes stops over the art's whole area (the middle stretch).
void resolve_whole_pictures(std::vector<SourceNode>& nodes, const std::unordered_map<std::string, Size>& sizes) {
    each_attribute(nodes, [&](Attribute& a) {
        if (a.kind != Kind::Picture || !a.whole_picture)
            return;
        const Size size = sizes.at(a.text);
        const auto w = static_cast<std::uint16_t>(size.width);
        const auto h = static_cast<std::uint16_t>(size.height);
        a.xs = {0, 0, w, w};
        a.ys = {0, 0, h, h};
        a.whole_picture = false;
    });
}

}  // namespace

std::vector<std::uint8_t> compile_skin(const std::string& text, const fs::path& art_dir, const PictureSink& sink,
                                       const SkinOptions& options) {
    SourceSkin skin = parse_source(text);
    recolor_source(skin, options.palette);
    PictureNames names(options.picture_prefix);
    names.rename(skin);
    complete_tables(skin);
    std::unordered_map<std::string, int> lines;
    picture_lines(skin.nodes, lines);
    PictureMaker maker(art_dir, options);
    std::unordered_map<std::string, Size> sizes;
    for (const std::string& name : skin.pictures) {
        if (sizes.count(name) != 0)
            continue;  // named twice in the table: made once
        PictureFile p;
        p.name = name;
        p.source_name = names.source_name(name);
        p.line = lines[name] != 0 ? lines[name] : skin.pictures_line;
        sizes[name] = maker.make(p);
        sink(p);
    }
    resolve_whole_pictures(skin.nodes, sizes);
    std::vector<std::uint8_t> bytes = write_binary(skin);
    const SkinFile check(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
    if (!check.ok())
        throw SourceError(0, "the skin written does not check: " + check.error());
    return bytes;
}
