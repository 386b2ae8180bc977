// What skinc writes: bitmaps measured as the shell reads them, outputs that replace the old ones
// whole, and a compile killed at any moment leaving each file one whole version.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

#include <png.h>
#include <spawn.h>

#include "foundation/little_endian.h"
#include "png_art.h"
#include "tests/skinc/skinc_fixture.h"

namespace {

// Writes an opaque test picture whose colours depend on the shade. The assertion returns only from
// this helper, so a caller carries on after a failed write, though the test is marked as failed.
void write_png(const fs::path& path, int width, int height, std::uint8_t shade) {
    png_image image;
    // libpng's simplified interface needs the structure zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Each fourth byte is alpha and stays 255. The other three get the shade plus the pixel's
    // index modulo 7: with shade 10, pixel 0 has 10 and pixel 8 has 11.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(shade + i / 4 % 7);
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << image.message;
}

std::vector<fs::path> temporaries(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            out.push_back(entry.path());
    return out;
}

TEST_F(Skinc, ABitmapIsMeasuredAsTheShellReadsItAndCopied) {
    // Top-down rows (a negative height), 5 x 3.
    Art art;
    art.width = 5;
    art.height = 3;
    art.pixels.assign(15, 0x1234);
    std::vector<std::uint8_t> bytes = bmp_file(art);
    write_le32(&bytes[22], static_cast<std::uint32_t>(-3));
    write_file(dir / "art.bmp", std::string(bytes.begin(), bytes.end()));
    write_file(dir / "s.yaml", "nodes:\n  A:\n    picture:\n      face: art\n");
    fs::create_directory(dir / "out");
    const ToolRun r = run("compile " + (dir / "s.yaml").string() + " " + (dir / "out" / "s.skin").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "out" / "s_art.bmp"), read_file(dir / "art.bmp"));
    const ToolRun d = run("dump " + (dir / "out" / "s.skin").string());
    EXPECT_NE(d.out.find("face: {file: s_art, x: [0, 0, 5, 5], y: [0, 0, 3, 3]}"), std::string::npos) << d.out;
}

TEST_F(Skinc, ARecompileReplacesEveryOutputAndLeavesNoTemporaries) {
    write_file(dir / "s.yaml", "nodes:\n  A:\n    picture:\n      face: art\n");
    write_png(dir / "art.png", 4, 4, 10);
    ASSERT_EQ(run("compile " + (dir / "s.yaml").string() + " " + (dir / "s.skin").string()).status, 0);
    const std::string first_skin = read_file(dir / "s.skin");
    const std::string first_art = read_file(dir / "s_art.bmp");
    write_png(dir / "art.png", 6, 2, 90);
    const ToolRun r = run("compile " + (dir / "s.yaml").string() + " " + (dir / "s.skin").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir / "s.skin"), first_skin);
    EXPECT_NE(read_file(dir / "s_art.bmp"), first_art);
    EXPECT_TRUE(temporaries(dir).empty());
    EXPECT_EQ(fs::status(dir / "s.skin").permissions() & fs::perms::others_write, fs::perms::none);
    EXPECT_NE(fs::status(dir / "s.skin").permissions() & fs::perms::owner_read, fs::perms::none);
}

// Starts the program directly, without the shell that the fixture's run uses, so that the returned
// id is the program's own and a kill reaches it. The argument pointers borrow from args, which
// outlives the call.
pid_t spawn_skinc(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(SKINC_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, SKINC_PATH, nullptr, nullptr, argv.data(), environ);
    return pid;
}

TEST_F(Skinc, AKilledCompileLeavesEachFileOneWholeVersion) {
    // Two versions of the source's art, of different sizes so that their skins differ too.
    const fs::path out = dir / "out";
    fs::create_directory(out);
    write_file(dir / "s.yaml",
               "pictures: [art, second]\nnodes:\n  A:\n    picture:\n      face: art\n      back: second\n");
    struct Version {
        std::string skin, art, second;
    };
    Version versions[2];
    for (int v = 0; v < 2; ++v) {
        write_png(dir / "art.png", 900 + 100 * v, 900, static_cast<std::uint8_t>(20 + 80 * v));
        write_png(dir / "second.png", 700, 700 + 100 * v, static_cast<std::uint8_t>(60 + 80 * v));
        fs::copy_file(dir / "art.png", dir / ("art" + std::to_string(v) + ".png"));
        fs::copy_file(dir / "second.png", dir / ("second" + std::to_string(v) + ".png"));
        ASSERT_EQ(run("compile " + (dir / "s.yaml").string() + " " + (out / "s.skin").string()).status, 0);
        versions[v] = {read_file(out / "s.skin"), read_file(out / "s_art.bmp"), read_file(out / "s_second.bmp")};
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run("compile " + (dir / "s.yaml").string() + " " + (out / "s.skin").string()).status, 0);
    const auto whole = std::chrono::steady_clock::now() - started;

    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Always toward the version the skin is not, so that a new skin shows a finished run.
        const int target = read_file(out / "s.skin") == versions[0].skin ? 1 : 0;
        const std::string t = std::to_string(target);
        fs::copy_file(dir / ("art" + t + ".png"), dir / "art.png", fs::copy_options::overwrite_existing);
        fs::copy_file(dir / ("second" + t + ".png"), dir / "second.png", fs::copy_options::overwrite_existing);
        const pid_t pid = spawn_skinc({"compile", (dir / "s.yaml").string(), (out / "s.skin").string()});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(whole * std::uniform_real_distribution<double>(0, 1.2)(random));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string skin = read_file(out / "s.skin");
        const std::string art = read_file(out / "s_art.bmp");
        const std::string second = read_file(out / "s_second.bmp");
        EXPECT_TRUE(skin == versions[0].skin || skin == versions[1].skin);
        EXPECT_TRUE(art == versions[0].art || art == versions[1].art);
        EXPECT_TRUE(second == versions[0].second || second == versions[1].second);
        if (skin == versions[target].skin) {
            EXPECT_EQ(art, versions[target].art) << "the skin is renamed last";
            EXPECT_EQ(second, versions[target].second);
        }
    }
}

}  // namespace
