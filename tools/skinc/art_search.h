#pragma once
// Where a picture's art is found: the folders searched in order, each giving NAME.png,
// NAME.bmp or NAME.svg, and for NAME_aa and NAME_mask the soft-edge pictures of NAME.svg.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ArtFolder {
    std::filesystem::path dir;
    bool recolor = false;  // whether the skin's palette applies to its SVG art
};

enum class ArtKind { Png, Bitmap, Svg, SvgColors, SvgCoverage };

struct ArtFile {
    std::filesystem::path path;
    ArtKind kind = ArtKind::Png;
    bool recolor = false;
};

// The art of a picture name: the first folder that gives it, and in that folder the first of
// NAME.png, NAME.bmp, NAME.svg, then BASE.svg for BASE_aa or BASE_mask.
std::optional<ArtFile> find_art(const std::string& name, const std::vector<ArtFolder>& folders);
// Every picture name the folders give, for naming the closest one to a name that has no art.
std::vector<std::string> art_names(const std::vector<ArtFolder>& folders);
