#include "art_search.h"

#include <set>

namespace fs = std::filesystem;

namespace {

constexpr const char* COLORS_SUFFIX = "_aa";
constexpr const char* COVERAGE_SUFFIX = "_mask";

bool present(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

bool strip_suffix(const std::string& name, const std::string& suffix, std::string& base) {
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    base = name.substr(0, name.size() - suffix.size());
    return true;
}

std::optional<ArtFile> find_in(const std::string& name, const ArtFolder& folder) {
    const std::pair<const char*, ArtKind> plain[] = {
        {".png", ArtKind::Png}, {".bmp", ArtKind::Bitmap}, {".svg", ArtKind::Svg}};
    for (const auto& [extension, kind] : plain)
        if (const fs::path path = folder.dir / (name + extension); present(path))
            return ArtFile{path, kind, folder.recolor};
    const std::pair<const char*, ArtKind> edges[] = {{COLORS_SUFFIX, ArtKind::SvgColors},
                                                     {COVERAGE_SUFFIX, ArtKind::SvgCoverage}};
    std::string base;
    for (const auto& [suffix, kind] : edges)
        if (strip_suffix(name, suffix, base))
            if (const fs::path path = folder.dir / (base + ".svg"); present(path))
                return ArtFile{path, kind, folder.recolor};
    return std::nullopt;
}

}  // namespace

std::optional<ArtFile> find_art(const std::string& name, const std::vector<ArtFolder>& folders) {
    for (const ArtFolder& folder : folders)
        if (auto art = find_in(name, folder))
            return art;
    return std::nullopt;
}

std::vector<std::string> art_names(const std::vector<ArtFolder>& folders) {
    std::set<std::string> names;
    for (const ArtFolder& folder : folders) {
        std::error_code error;
        for (fs::directory_iterator it(folder.dir, error), end; !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            const std::string stem = path.stem().string();
            const std::string extension = path.extension().string();
            if (extension == ".png" || extension == ".bmp" || extension == ".svg")
                names.insert(stem);
            if (extension == ".svg") {
                names.insert(stem + COLORS_SUFFIX);
                names.insert(stem + COVERAGE_SUFFIX);
            }
        }
    }
    return {names.begin(), names.end()};
}
