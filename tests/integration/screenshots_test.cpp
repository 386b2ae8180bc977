// The README's pictures command, run into a fresh folder against this build tree: every picture
// it promises is there at the device screen's size, shows more than one color, and no two of
// them agree. The pictures are not compared with the committed ones, so new art never fails it.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The PNG file as 8-bit RGB; no pixels when it cannot be read.
Picture read_picture(const std::filesystem::path& path) {
    Picture picture;
    picture.name = path.stem().string();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(rgb);
    return picture;
}

bool one_color(const Picture& picture) {
    for (std::size_t i = 3; i < picture.rgb.size(); i += 3)
        if (!std::equal(picture.rgb.begin(), picture.rgb.begin() + 3, picture.rgb.begin() + static_cast<long>(i)))
            return false;
    return true;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ScreenshotsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "screenshots.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    // Runs the command into the folder's "out"; its exit code, with its output in the log.
    int run_command() {
        const std::string command = "ORV_BUILD_DIR='" + std::string(ORV_BINARY_DIR) + "' timeout -s KILL 240 '" +
                                    std::string(ORV_SOURCE_DIR) + "/scripts/screenshots' '" + out().string() + "' >'" +
                                    log().string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return status < 0 ? -1 : (status >> 8) & 0xFF;
    }
    std::filesystem::path out() const { return folder_ / "out"; }
    std::filesystem::path log() const { return folder_ / "log"; }

    std::filesystem::path folder_;
};

TEST_F(ScreenshotsTest, EveryPictureIsThereAtTheScreensSizeAndNoTwoAgree) {
    ASSERT_EQ(run_command(), 0) << file_text(log());

    struct Expected {
        const char* name;
        int width, height;
    };
    const Expected expected[] = {
        {"home", 480, 640},      {"drag", 480, 640},   {"plus_menu", 480, 640}, {"lock", 480, 640},
        {"task_list", 480, 640}, {"picker", 480, 640}, {"contacts", 480, 640},  {"contact_card", 480, 640},
        {"tutorial", 480, 640},  {"night", 480, 640},  {"russian", 480, 640},   {"landscape", 640, 480},
    };
    std::vector<Picture> pictures;
    for (const Expected& e : expected) {
        Picture picture = read_picture(out() / (std::string(e.name) + ".png"));
        ASSERT_FALSE(picture.rgb.empty()) << e.name << ".png is missing or unreadable\n" << file_text(log());
        EXPECT_EQ(picture.width, e.width) << e.name;
        EXPECT_EQ(picture.height, e.height) << e.name;
        EXPECT_FALSE(one_color(picture)) << e.name << " is one flat color";
        pictures.push_back(std::move(picture));
    }
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i].rgb, pictures[j].rgb) << pictures[i].name << " and " << pictures[j].name << " agree";
}

}  // namespace
