// The demo program showing the test skin's "Lists" form under Xvfb: the 10,000-row list dragged,
// flicked, tapped and driven by keys, the popup menu opened by a tap, and the ruler pressed,
// all through XTEST, with the screen read back where the skin puts rows and menu rows.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_screen.h"
#include "formdemo_process.h"
#include "x11_session.h"

namespace {

constexpr int EVENT_MS = 15000;

constexpr std::uint16_t YELLOW = 0xFFE0;
constexpr std::uint16_t ROW_BACK = 0x000C;  // (0, 0, 96)
constexpr std::uint16_t WHITE = 0xFFFF;
constexpr std::uint16_t RED = 0xF800;
constexpr std::uint16_t GREEN = 0x07E0;
constexpr std::uint16_t BLUE = 0x001F;
constexpr std::uint16_t GREY = 0x8410;
constexpr int ROW = 48;
constexpr int MAX_ALIVE = 16;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The numbers after the first word of a record line.
std::vector<int> numbers(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word >> word;  // the kind and the list's id
    std::vector<int> values;
    int v = 0;
    while (in >> v)
        values.push_back(v);
    return values;
}

class ListsDemo : public DemoScreenTest {
protected:
    ListsDemo() : DemoScreenTest("Lists", 10, 0, YELLOW) {}

    // The n-th line (from 1) that starts with the prefix, once it is there.
    std::string wait_for_nth(const std::string& prefix, std::size_t n) {
        std::string found;
        wait_until(
            [&] {
                const std::vector<std::string> lines = lines_starting(prefix);
                if (lines.size() < n)
                    return false;
                found = lines[n - 1];
                return true;
            },
            EVENT_MS);
        return found;
    }
    // A stroke from (x, y0) to (x, y1) in steps, each after the pause; released after hold_ms.
    void stroke(int x, int y0, int y1, int steps, int pause, int hold_ms) {
        stylus_.move(window_, x, y0);
        stylus_.button(true);
        pause_ms(pause);
        for (int i = 1; i <= steps; ++i) {
            stylus_.move(window_, x, y0 + (y1 - y0) * i / steps);
            pause_ms(pause);
        }
        pause_ms(hold_ms);
        stylus_.button(false);
    }
};

TEST_F(ListsDemo, RowsFollowADragAndAFlickAndATapSelects) {
    // A slow drag of 200 pixels up, held still before the release: no speed is left.
    stroke(160, 500, 300, 10, 20, 400);
    const std::string fling = wait_for_nth("fling list10000", 1);
    EXPECT_EQ(numbers(fling), (std::vector<int>{0, 4, -8})) << fling;
    const std::string rest = wait_for_nth("rest list10000", 1);
    ASSERT_FALSE(rest.empty());
    const std::vector<int> at_rest = numbers(rest);
    ASSERT_EQ(at_rest.size(), 3u) << rest;
    EXPECT_EQ(at_rest[0], 4);
    EXPECT_EQ(at_rest[1], -8);
    EXPECT_LE(at_rest[2], MAX_ALIVE);
    // Row 5 starts at y 40: its yellow top line, then its body.
    EXPECT_TRUE(wait_for_pixel(10, 40, YELLOW));
    EXPECT_EQ(pixel(300, 39), ROW_BACK);
    EXPECT_EQ(pixel(300, 60), ROW_BACK);  // right of the text

    x_.click(window_, 100, 60);
    EXPECT_TRUE(demo_.wait_for_line("select list10000 5", EVENT_MS));

    // A flick: 500 pixels up in 75 ms, released at once.
    stroke(160, 600, 100, 5, 15, 0);
    const std::string flick = wait_for_nth("fling list10000", 3);
    ASSERT_FALSE(flick.empty());
    EXPECT_LT(numbers(flick).at(0), -1000) << flick;
    const std::string glided = wait_for_nth("rest list10000", 3);
    ASSERT_FALSE(glided.empty());
    const std::vector<int> end = numbers(glided);
    ASSERT_EQ(end.size(), 3u) << glided;
    EXPECT_GT(end[0], 20) << "the list glided on";
    EXPECT_LE(end[2], MAX_ALIVE);
    const int line_y = end[1] + ROW;  // the top line of the second row shown
    EXPECT_TRUE(wait_for_pixel(10, line_y, YELLOW)) << glided;
    EXPECT_EQ(pixel(300, line_y + 10), ROW_BACK);
    for (const std::string& line : lines_starting("rest"))
        EXPECT_LE(numbers(line).at(2), MAX_ALIVE) << line;
}

TEST_F(ListsDemo, DownThenEnterSelectsTheSecondRow) {
    x_.focus(window_);
    x_.key(XK_Down);
    pause_ms(1000);  // the highlight glides onto row 1
    x_.key(XK_Return);
    EXPECT_TRUE(demo_.wait_for_line("select list10000 1", EVENT_MS));
}

TEST_F(ListsDemo, TheMenuShowsItsRowsOpensItsSubMenuAndCloses) {
    x_.click(window_, 400, 44);
    ASSERT_TRUE(demo_.wait_for_line("menu Main", EVENT_MS));
    // Rows of 40 pixels from y 272: the check mark of "Alpha", its text, the separator of "Line",
    // and the button row's three buttons.
    EXPECT_TRUE(wait_for_pixel(12, 292, GREEN));
    EXPECT_EQ(pixel(34, 292), WHITE);
    EXPECT_EQ(pixel(200, 351), GREY);
    EXPECT_EQ(pixel(80, 456), RED);
    EXPECT_EQ(pixel(240, 456), GREEN);
    EXPECT_EQ(pixel(400, 456), BLUE);

    x_.click(window_, 100, 372);  // "More"
    ASSERT_TRUE(demo_.wait_for_line("menu More", EVENT_MS));
    EXPECT_TRUE(wait_for_pixel(200, 351, 0x0008)) << "no separator in the sub-menu";
    x_.click(window_, 100, 292);  // "Back"
    ASSERT_TRUE(demo_.wait_for_line("menu Back", EVENT_MS));
    EXPECT_TRUE(wait_for_pixel(200, 351, GREY));
    x_.click(window_, 400, 456);  // "Exit"
    ASSERT_TRUE(demo_.wait_for_line("menu Exit", EVENT_MS));
    EXPECT_TRUE(wait_for_pixel(12, 292, ROW_BACK)) << "the menu closed";

    x_.click(window_, 400, 44);
    ASSERT_TRUE(wait_for_nth("menu Main", 2) == "menu Main");
    EXPECT_TRUE(wait_for_pixel(12, 292, GREEN));
    x_.focus(window_);
    x_.key(XK_BackSpace);
    ASSERT_TRUE(demo_.wait_for_line("menu ", EVENT_MS));
    EXPECT_TRUE(wait_for_pixel(12, 292, ROW_BACK));
    pause_ms(200);
    EXPECT_EQ(lines_starting("menu ").size(), 6u) << "one empty command";
    EXPECT_EQ(lines_starting("menu ").back(), "menu ");
}

TEST_F(ListsDemo, RulerPressesReportTheLetterUnderTheStylus) {
    x_.click(window_, 460, 205);
    ASSERT_TRUE(demo_.wait_for_line("ruler 10 K released", EVENT_MS));
    EXPECT_EQ(lines_starting("ruler"),
              (std::vector<std::string>{"ruler 10 K held", "ruler 10 K held", "ruler 10 K released"}));
}

}  // namespace
