// The demo program showing the test skin's Gallery under Xvfb: its pixels read back at the
// places the skin gives (design units times 2), and its buttons and multinodes driven with XTEST.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "demo_screen.h"
#include "formdemo_process.h"
#include "x11_session.h"

namespace {

constexpr int START_MS = 20000;
constexpr int EVENT_MS = 15000;

// Screen pixels are compared as 5-6-5 words: 32 becomes 4 in red and blue and 8 in green, so 4 <<
// 11 | 8 << 5 | 4 = 0x2104.
constexpr std::uint16_t BACKGROUND = 0x2104;  // (32, 32, 32)
constexpr std::uint16_t WHITE = 0xFFFF;
constexpr std::uint16_t RED = 0xF800;
constexpr std::uint16_t GREEN = 0x07E0;
constexpr std::uint16_t BLUE = 0x001F;
constexpr std::uint16_t YELLOW = 0xFFE0;
// The mark is the lowest green bit, 0x20: plain (0, 128, 0) packs to 0x0400 and the marked color
// is 0x0420. The table's RED | 0x20 carries the same bit.
constexpr std::uint16_t NORMAL = 0x0420;   // (0, 128, 0), marked
constexpr std::uint16_t PRESSED = 0xFC20;  // (255, 128, 0), marked

class GalleryDemo : public DemoScreenTest {
protected:
    GalleryDemo() : DemoScreenTest("Gallery", 5, 630, BACKGROUND) {}
};

// (x, y, 5-6-5 value) at the places the Gallery's skin puts its elements.
struct Spot {
    const char* what;
    int x;
    int y;
    std::uint16_t pixel;
};

TEST_F(GalleryDemo, EveryTypeShowsItsPixelsWhereTheSkinPutsIt) {
    // The mask clears the lowest bit of red and of green, so that the shift drops no bit into the
    // field below. BACKGROUND halves to 0x1082; the sum is taken on the whole word, so blue's 31 +
    // 2 carries into green and the expected value is 0x10A1.
    const std::uint16_t half = 0x001F + ((BACKGROUND & 0xF7DF) >> 1);
    // Values are exact, with no tolerance. "mask 16" agrees with a blend in 32nds, rounded down:
    // red 4 + 27 * 16 / 32 = 17, green 8 + 55 * 16 / 32 = 35, blue 4 - 4 * 16 / 32 = 2, packed
    // 0x8C62.
    const Spot spots[] = {
        {"text LEFT TOP, first glyph", 3, 8, WHITE},
        {"text LEFT TOP, gap", 7, 8, BACKGROUND},
        {"text CENTER VCENTER at (112, 52)", 115, 60, WHITE},
        {"left of the centred text", 111, 60, BACKGROUND},
        {"text RIGHT BOTTOM at (224, 104)", 227, 110, WHITE},
        {"above the bottom text", 227, 103, BACKGROUND},
        {"the ellipsis' last dot", 347, 10, WHITE},
        {"past the ellipsis", 355, 10, BACKGROUND},
        {"the wrapped text's U+2026", 251, 68, WHITE},
        {"no third line", 259, 68, BACKGROUND},
        {"the tall text cut at the clip's top", 383, 33, YELLOW},
        {"its short second line", 423, 40, BACKGROUND},
        {"above the clip", 383, 31, BACKGROUND},
        {"red", 20, 148, RED},
        {"green", 60, 148, GREEN},
        {"(12, 34, 56)", 100, 148, 0x0907},
        {"no color attribute: black", 140, 148, 0x0000},
        {"inside the clip", 181, 129, BLUE},
        {"the clip's far corner", 259, 167, BLUE},
        {"cut by the clip on the right", 262, 150, BACKGROUND},
        {"cut by the clip below", 200, 170, BACKGROUND},
        {"plain image, art", 2, 188, RED | 0x20},
        {"plain image, the key copied", 10, 188, 0xF81F},
        {"alpha 0, art", 26, 188, RED | 0x20},
        {"alpha 0, the background through the key", 34, 188, BACKGROUND},
        {"alpha 128", 50, 188, half},
        {"mask 0", 74, 188, BACKGROUND},
        {"mask 31", 78, 188, YELLOW},
        {"mask 16", 82, 188, 0x8C62},
        {"a mask of another size ignored", 106, 188, BACKGROUND},
        {"progress 0 %", 3, 212, 0x0000},
        {"progress 50 %, the line's end", 169, 212, YELLOW},
        {"progress 50 %, past it", 170, 212, 0x0000},
        {"progress 100 %", 337, 212, YELLOW},
        {"button frame", 1, 233, WHITE},
        {"button middle", 60, 265, NORMAL},
        {"toggle off", 20, 320, RED},
        {"row cell A", 37, 380, RED},
        {"row cell B", 150, 380, GREEN},
        {"row cell C", 230, 380, BLUE},
        {"column row A", 290, 385, RED},
        {"column row B", 290, 435, GREEN},
        {"column row C", 290, 470, BLUE},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(pixel(s.x, s.y), s.pixel) << s.what << " at " << s.x << ", " << s.y;
    // The movie has no entry in the table because its frame changes with time; the printed line is
    // what proves that it steps.
    EXPECT_TRUE(demo_.wait_for_line("frame movie 1 auto", EVENT_MS)) << "the movie steps by itself";
}

TEST_F(GalleryDemo, AClickOnAButtonPressesReleasesAndClicksAtTheReleasePoint) {
    x_.click(window_, 128, 256);
    ASSERT_TRUE(demo_.wait_for_line("click btnStates 128 256", EVENT_MS));
    // Both lines are compared at once after the click line is seen, so the demo has to print the
    // release before the click.
    EXPECT_EQ(lines_starting("pressed btnStates"),
              (std::vector<std::string>{"pressed btnStates 1", "pressed btnStates 0"}));
}

TEST_F(GalleryDemo, ADragOutOfAButtonDoesNotClick) {
    stylus_.move(window_, 128, 256);
    stylus_.button(true);
    // The press must be seen before the stylus moves on, so that the drag surely starts on the
    // button.
    ASSERT_TRUE(demo_.wait_for_line("pressed btnStates 1", EVENT_MS));
    stylus_.move(window_, 128, 400);
    // The drag line gives the distance from the press point, not a position: 128 - 128 = 0 and 400
    // - 256 = 144.
    ASSERT_TRUE(demo_.wait_for_line("drag btnStates 0 144", EVENT_MS));
    stylus_.button(false);
    ASSERT_TRUE(demo_.wait_for_line("pressed btnStates 0", EVENT_MS));
    // An absent line proves something only once the release has been handled, hence the wait for
    // "pressed btnStates 0" first.
    EXPECT_TRUE(lines_starting("click").empty());
}

TEST_F(GalleryDemo, ReturnClicksTheButtonBoundToEnterAtItsCentre) {
    // X sends key events to the focused window, so the focus has to come before the key.
    x_.focus(window_);
    x_.key(XK_Return);
    ASSERT_TRUE(demo_.wait_for_line("click btnKey 40 256", EVENT_MS));
    EXPECT_EQ(lines_starting("pressed btnKey"), (std::vector<std::string>{"pressed btnKey 1", "pressed btnKey 0"}));
    EXPECT_TRUE(lines_starting("pressed btnLowerKey").empty()) << "\"enter\" binds nothing";
}

TEST_F(GalleryDemo, ATapOnTheToggleChangesItsFrame) {
    x_.click(window_, 20, 320);
    ASSERT_TRUE(demo_.wait_for_line("frame toggle 1 user", EVENT_MS));
    // The line reports the new frame and the pixel shows it painted; the pixel is polled, as the
    // two need not come together.
    EXPECT_TRUE(wait_for_pixel(35, 335, GREEN));
    x_.click(window_, 20, 320);
    ASSERT_TRUE(demo_.wait_for_line("frame toggle 0 user", EVENT_MS));
    EXPECT_TRUE(wait_for_pixel(35, 335, RED));
}

TEST_F(GalleryDemo, ThePressedArtShowsWhileTheStylusIsHeld) {
    // Press and release are separate steps here because the pressed art has to be read between
    // them.
    stylus_.move(window_, 100, 245);
    stylus_.button(true);
    EXPECT_TRUE(wait_for_pixel(160, 270, PRESSED));
    stylus_.button(false);
    ASSERT_TRUE(demo_.wait_for_line("click btnStates 100 245", EVENT_MS));
    EXPECT_TRUE(wait_for_pixel(160, 270, NORMAL));
}

TEST(FormDemoSkin, ASkinOfOnesOwnIsShownFromBesideItsPictures) {
    X11Session x;
    if (!x.ok())
        GTEST_SKIP() << "no X display";
    ScreenTurn turn;
    DemoProcesses demo("OwnSkin");
    // The test skin under another name in a folder of its own, its pictures beside it, the
    // buttons' green middle painted blue there: what shows is read from that folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("orv-" + demo.name());
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(ORV_TEST_SKIN_DIR))
        if (entry.path().extension() == ".bmp")
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    std::filesystem::copy_file(std::filesystem::path(ORV_TEST_SKIN_DIR) / "default.skin", folder / "own.skin");
    constexpr std::uint16_t OWN_MIDDLE = BLUE | 0x20;
    {
        std::fstream art(folder / "default_states.bmp", std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(art)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 14u);
        const std::size_t pixels = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
        for (std::size_t i = pixels; i + 1 < bytes.size(); i += 2)
            if (static_cast<unsigned char>(bytes[i]) == (NORMAL & 0xFF) &&
                static_cast<unsigned char>(bytes[i + 1]) == NORMAL >> 8) {
                bytes[i] = static_cast<char>(OWN_MIDDLE & 0xFF);
                bytes[i + 1] = static_cast<char>(OWN_MIDDLE >> 8);
            }
        art.seekp(0);
        art.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    setenv("ORV_FORMDEMO_SKIN", (folder / "own.skin").c_str(), 1);
    setenv("ORV_FORMDEMO_FORM", "Gallery", 1);
    std::future<int> run = demo.start("run");
    const unsigned long window = x.wait_for_window(demo.window_class(), START_MS);
    unsetenv("ORV_FORMDEMO_SKIN");
    unsetenv("ORV_FORMDEMO_FORM");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(demo.wait_for_line("ready", START_MS));
    const bool shown = wait_until(
        [&] {
            int width = 0, height = 0;
            const std::vector<X11Session::Rgb> pixels = x.read_pixels(window, width, height);
            return width == 480 && height == 640 &&
                   pack(pixels[static_cast<std::size_t>(630 * width + 5)]) == BACKGROUND &&
                   pack(pixels[static_cast<std::size_t>(265 * width + 60)]) == OWN_MIDDLE;
        },
        START_MS);
    EXPECT_TRUE(shown) << "the Gallery and its button art";
    for (const std::string& line : demo.lines())
        EXPECT_NE(line, "no skin");
    x.request_close(window);
    std::filesystem::remove_all(folder);
}

}  // namespace
