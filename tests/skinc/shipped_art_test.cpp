// The shipped skins' pictures as skinc draws them from their SVG art: the same bytes as the
// drawings rsvg-convert makes (with the soft-edge pictures from the same colour-matrix filter)
// compiled as PNG art, and, for the night skin's palette and own art, the bytes the build made
// before skinc drew SVG itself (data/night_pictures.sha256; the gesture tutorial's pictures,
// whose drawings are still being reworked, are left out of that list).
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "tests/skinc/skinc_fixture.h"

namespace {

const fs::path SKINS = fs::path(ORV_SOURCE_DIR) / "skins";

// The regular files of a folder by name, with their bytes.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

bool rsvg_convert(const fs::path& svg, const fs::path& png) {
    const std::string command = "rsvg-convert '" + svg.string() + "' -o '" + png.string() + "'";
    return std::system(command.c_str()) == 0;
}

// NAME.png, NAME_aa.png and NAME_mask.png of NAME.svg, drawn by rsvg-convert: the drawing, then
// the drawing through a colour matrix that makes its colours opaque or its alpha grey.
void draw_with_rsvg_convert(const fs::path& svg, const fs::path& out) {
    const std::string name = svg.stem().string();
    ASSERT_TRUE(rsvg_convert(svg, out / (name + ".png"))) << svg;
    std::smatch size;
    const std::string text = read_file(svg);
    ASSERT_TRUE(std::regex_search(text, size, std::regex("<svg[^>]* width=\"([0-9]+)\" height=\"([0-9]+)\"")));
    const std::string whole = "width=\"" + size[1].str() + "\" height=\"" + size[2].str() + "\"";
    const std::pair<const char*, const char*> kinds[] = {
        {"_mask", "0 0 0 1 0  0 0 0 1 0  0 0 0 1 0  0 0 0 0 1"}, {"_aa", "1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 0 1"}};
    for (const auto& [suffix, matrix] : kinds) {
        const fs::path wrapper = out / (name + suffix + ".svg");
        write_file(wrapper, "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
                                whole +
                                "><filter id=\"f\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" "
                                "color-interpolation-filters=\"sRGB\"><feColorMatrix type=\"matrix\" values=\"" +
                                matrix + "\"/></filter><image xlink:href=\"" + name + ".png\" " + whole +
                                " filter=\"url(#f)\"/></svg>\n");
        ASSERT_TRUE(rsvg_convert(wrapper, out / (name + suffix + ".png"))) << wrapper;
        fs::remove(wrapper);
    }
}

// "HASH  NAME" lines of sha256sum for every file of the folder.
std::map<std::string, std::string> sha256_of(const fs::path& folder, const std::string& pattern) {
    std::map<std::string, std::string> hashes;
    const std::string command = "cd '" + folder.string() + "' && sha256sum " + pattern;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 512> line{};
    while (pipe && fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        std::istringstream words(line.data());
        std::string hash, name;
        words >> hash >> name;
        hashes[name] = hash;
    }
    return hashes;
}

TEST_F(Skinc, TheDefaultSkinsPicturesAreTheDrawingsOfRsvgConvert) {
    const fs::path drawn = root / "drawn";
    fs::create_directories(drawn);
    for (const auto& entry : fs::directory_iterator(SKINS / "default" / "art"))
        if (entry.path().extension() == ".svg")
            draw_with_rsvg_convert(entry.path(), drawn);
    fs::copy_file(SKINS / "default" / "default.yaml", drawn / "default.yaml");
    const ToolRun from_png = run("compile " + (drawn / "default.yaml").string() + " " +
                                 (root / "from_png" / "default.skin").string());
    ASSERT_EQ(from_png.status, 0) << from_png.err;
    const ToolRun from_svg = run("compile " + (SKINS / "default" / "default.yaml").string() + " " +
                                 (root / "from_svg" / "default.skin").string());
    ASSERT_EQ(from_svg.status, 0) << from_svg.err;
    const auto expected = folder_files(root / "from_png");
    EXPECT_GT(expected.size(), 100u);
    EXPECT_TRUE(folder_files(root / "from_svg") == expected) << "skinc's drawings differ from rsvg-convert's";
}

TEST_F(Skinc, TheNightSkinsPicturesKeepTheirBytes) {
    const fs::path out = root / "bin";
    const ToolRun r = run("compile " + (SKINS / "default" / "default.yaml").string() + " " +
                          (out / "night.skin").string() + " --palette " + (SKINS / "night" / "palette.txt").string() +
                          " --art " + (SKINS / "night" / "art").string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> expected;
    std::istringstream listed(read_file(fs::path(ORV_SOURCE_DIR) / "tests" / "skinc" / "data" / "night_pictures.sha256"));
    for (std::string hash, name; listed >> hash >> name;)
        expected[name] = hash;
    ASSERT_GT(expected.size(), 100u);
    const auto made = sha256_of(out, "night_*.bmp");
    for (const auto& [name, hash] : expected) {
        ASSERT_TRUE(made.count(name) != 0) << name << " is not made";
        EXPECT_EQ(made.at(name), hash) << name;
    }
}

}  // namespace
