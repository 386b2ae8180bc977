#pragma once
// The compile path: a source text and its art to the binary skin and its 16-bit pictures.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The largest source and art files read; no skin comes near them.
constexpr std::size_t MAX_SOURCE_BYTES = std::size_t{16} << 20;
constexpr std::size_t MAX_ART_BYTES = std::size_t{64} << 20;

// A picture of the skin: the art it was made from and the bitmap file that goes beside the skin.
struct Picture {
    std::string name;
    int line = 0;  // of the first attribute that names it, else of the picture table
    std::filesystem::path art;
    std::vector<std::uint8_t> bitmap;
};

// Takes each picture as it is made; SourceError ends the compile.
using PictureSink = std::function<void(const Picture&)>;

// The binary skin of the source text, its art found in art_dir; each picture goes to the sink
// before the skin is returned. SourceError names the line of the first fault.
std::vector<std::uint8_t> compile_skin(const std::string& text, const std::filesystem::path& art_dir,
                                       const PictureSink& sink);
