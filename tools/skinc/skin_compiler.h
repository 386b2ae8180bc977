#pragma once
// The compile path: a source text and its art to the binary skin and its 16-bit pictures.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "palette.h"

// The largest source and art files read; no skin comes near them.
constexpr std::size_t MAX_SOURCE_BYTES = std::size_t{16} << 20;
constexpr std::size_t MAX_ART_BYTES = std::size_t{64} << 20;

// A picture of the skin: the art it was made from and the bitmap file that goes beside the skin.
struct PictureFile {
    std::string name;  // as the skin names it, the bitmap's file name without ".bmp"
    std::string source_name;  // as the source names it, the art's name
    int line = 0;      // of the first attribute that names it, else of the picture table
    std::filesystem::path art;
    std::vector<std::uint8_t> bitmap;
};

// Takes each picture as it is made; SourceError ends the compile.
using PictureSink = std::function<void(const PictureFile&)>;

// How one skin is made from a source shared by several.
struct SkinOptions {
    // Searched before the source's own art, their SVG art taken as it stands.
    std::vector<std::filesystem::path> own_art;
    // The source's colors and the colors of its own SVG art become these.
    Palette palette;
    // Put before every picture name that does not start with it, so that the pictures of skins
    // sharing one folder stay apart.
    std::string picture_prefix;
};

// The binary skin of the source text, its art found in art_dir and art_dir/art (after the own
// art of the options); each picture goes to the sink before the skin is returned. SourceError
// names the line of the first fault.
std::vector<std::uint8_t> compile_skin(const std::string& text, const std::filesystem::path& art_dir,
                                       const PictureSink& sink, const SkinOptions& options = {});
