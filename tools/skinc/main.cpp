// skinc: the skin compiler.
//   skinc compile SOURCE OUT.skin   the readable source and its art to a binary skin with its
//                                   16-bit pictures beside it
//   skinc dump FILE.skin            a binary skin in the source form, on standard output
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "framework/skin/skin_file.h"
#include "png_art.h"
#include "skin_binary.h"
#include "skin_source.h"

namespace fs = std::filesystem;

namespace {

bool read_file(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A picture name is a plain file name beside the skin.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// The line of the first picture attribute naming the art, else of the table.
int picture_line(const SourceSkin& skin, const std::string& name) {
    std::vector<const SourceNode*> todo;
    for (const SourceNode& n : skin.nodes)
        todo.push_back(&n);
    int best = 0;
    while (!todo.empty()) {
        const SourceNode* n = todo.back();
        todo.pop_back();
        for (const Attribute& a : n->attributes)
            if (a.kind == Kind::Picture && a.text == name && (best == 0 || a.line < best))
                best = a.line;
        for (const SourceNode& c : n->children)
            todo.push_back(&c);
    }
    return best != 0 ? best : skin.pictures_line;
}

// Converts (or copies) each picture's art beside the output and notes its size.
void make_pictures(const SourceSkin& skin, const fs::path& source_dir, const fs::path& out_dir,
                   std::map<std::string, std::pair<int, int>>& sizes) {
    for (const std::string& name : skin.pictures) {
        const int line = picture_line(skin, name);
        if (!plain_name(name))
            throw SourceError(line, "picture name \"" + name + "\" must be a plain file name");
        const fs::path png = source_dir / (name + ".png");
        const fs::path bmp = source_dir / (name + ".bmp");
        std::vector<std::uint8_t> bytes;
        if (fs::exists(png)) {
            Art art;
            std::string error;
            if (!read_png_art(png.string(), art, error))
                throw SourceError(line, "picture \"" + name + "\": " + png.string() + ": " + error);
            sizes[name] = {art.width, art.height};
            bytes = bmp_file(art);
        } else if (fs::exists(bmp)) {
            std::string data;
            if (!read_file(bmp, data) || data.size() < 54 || data[28] != 16 || data[29] != 0)
                throw SourceError(line, "picture \"" + name + "\": " + bmp.string() + " is not a 16-bit bitmap");
            auto i32 = [&](std::size_t at) {
                return static_cast<int>(static_cast<std::uint8_t>(data[at]) |
                                        (static_cast<std::uint8_t>(data[at + 1]) << 8) |
                                        (static_cast<std::uint8_t>(data[at + 2]) << 16) |
                                        (static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[at + 3])) << 24));
            };
            const int h = i32(22);
            sizes[name] = {i32(18), h < 0 ? -h : h};
            bytes.assign(data.begin(), data.end());
        } else {
            throw SourceError(line, "picture \"" + name + "\" has no art: neither " + png.string() + " nor " +
                                        bmp.string() + " exists");
        }
        const fs::path out = out_dir / (name + ".bmp");
        std::error_code same;
        if (fs::exists(out) && fs::equivalent(out, bmp, same))
            continue;
        if (!write_file(out, bytes))
            throw SourceError(0, "cannot write " + out.string());
    }
}

// The whole-picture shorthand becomes stops over the art's whole area (the middle stretch).
void resolve_whole_pictures(std::vector<SourceNode>& nodes, const std::map<std::string, std::pair<int, int>>& sizes) {
    for (SourceNode& n : nodes) {
        for (Attribute& a : n.attributes) {
            if (a.kind != Kind::Picture || !a.whole_picture)
                continue;
            const auto [w, h] = sizes.at(a.text);
            a.xs = {0, 0, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(w)};
            a.ys = {0, 0, static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(h)};
            a.whole_picture = false;
        }
        resolve_whole_pictures(n.children, sizes);
    }
}

int compile(const fs::path& source, const fs::path& out) {
    std::string text;
    if (!read_file(source, text)) {
        std::cerr << "skinc: cannot read " << source.string() << "\n";
        return 1;
    }
    try {
        SourceSkin skin = parse_source(text);
        complete_tables(skin);
        const fs::path out_dir = out.parent_path().empty() ? fs::path(".") : out.parent_path();
        std::map<std::string, std::pair<int, int>> sizes;
        make_pictures(skin, source.parent_path().empty() ? fs::path(".") : source.parent_path(), out_dir, sizes);
        resolve_whole_pictures(skin.nodes, sizes);
        const std::vector<std::uint8_t> bytes = write_binary(skin);
        const SkinFile check(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
        if (!check.ok()) {
            std::cerr << "skinc: " << source.string() << ": the skin written does not check: " << check.error() << "\n";
            return 1;
        }
        if (!write_file(out, bytes)) {
            std::cerr << "skinc: cannot write " << out.string() << "\n";
            return 1;
        }
    } catch (const SourceError& e) {
        std::cerr << source.string();
        if (e.line > 0)
            std::cerr << ":" << e.line;
        std::cerr << ": error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int dump(const fs::path& path) {
    std::string data;
    if (!read_file(path, data)) {
        std::cerr << "skinc: cannot read " << path.string() << "\n";
        return 1;
    }
    if (data.size() > 0x7FFFFFFF) {
        std::cerr << "skinc: " << path.string() << ": not a valid skin: file too large\n";
        return 1;
    }
    const SkinFile file(ByteBuffer(data.data(), static_cast<int>(data.size())));
    if (!file.ok()) {
        std::cerr << "skinc: " << path.string() << ": not a valid skin: " << file.error() << "\n";
        return 1;
    }
    try {
        std::cout << format_source(read_binary(file));
    } catch (const SourceError& e) {
        std::cerr << "skinc: " << path.string() << ": cannot dump: " << e.what() << "\n";
        return 1;
    }
    return std::cout ? 0 : 1;
}

int usage() {
    std::cerr << "usage: skinc compile SOURCE OUT.skin\n"
                 "       skinc dump FILE.skin\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "compile")
        return compile(args[1], args[2]);
    if (args.size() == 2 && args[0] == "dump")
        return dump(args[1]);
    return usage();
}
