/*
 * Runs the demo program as real processes on an X display and checks it from two sides: pixels,
 * titles and windows through the X session, and the lines the program writes to its record. A
 * typical test calls start_first(), sends input, waits for the resulting line and ends with
 * close_first(), which also expects exit code 0. The record grows while a test runs, so tests wait
 * for the last expected line before they compare whole lists. Further starts through the same
 * DemoProcesses object meet the instance already running.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "formdemo_fixture.h"

namespace {

// The test skin's form: a navy background (0, 0, 128), a light panel in the middle and a
// white title at the top. The first frames reach the window shortly after it is mapped.
void expect_the_test_form(X11Session& x, unsigned long window) {
    int width = 0, height = 0;
    std::vector<X11Session::Rgb> pixels;
    auto at = [&](int px, int py) { return pixels[static_cast<std::size_t>(py * width + px)]; };
    // The band of 113 to 143 around 128 leaves room for a colour rounded on its way to the screen.
    auto navy = [](X11Session::Rgb p) { return p.r < 16 && p.g < 16 && p.b > 112 && p.b < 144; };
    const bool drawn = wait_until(
        [&] {
            pixels = x.read_pixels(window, width, height);
            // The size is tested first, so at() indexes the pixels only once they have the full
            // 480 by 640; (5, 300) is then element 144005.
            return width == 480 && height == 640 && navy(at(5, 300));
        },
        START_MS);
    ASSERT_TRUE(drawn) << "the form's background did not reach the window";
    EXPECT_TRUE(navy(at(470, 100)));
    const X11Session::Rgb panel = at(240, 320);
    EXPECT_GT(panel.r, 150);
    EXPECT_GT(panel.g, 150);
    EXPECT_GT(panel.b, 150);
    bool white_title = false;
    // One bright pixel in the top 60 rows is enough, which keeps the check independent of the
    // font's glyph shapes.
    for (int py = 0; py < 60; ++py)
        for (int px = 0; px < width; ++px)
            white_title = white_title || (at(px, py).r > 200 && at(px, py).g > 200 && at(px, py).b > 200);
    EXPECT_TRUE(white_title);
}

TEST_F(FormDemo, TheWindowShowsTheFormsPixels) {
    DemoProcesses demo("Pixels");
    const unsigned long window = start_first(demo);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(x_.title(window), demo.name());
    expect_the_test_form(x_, window);
    // The program shows a bare form when the skin fails to load, so a window alone does not prove
    // that the skin was read.
    EXPECT_TRUE(lines_starting(demo, "no skin").empty());
    close_first(demo, window);
}

TEST_F(FormDemo, InWindowedModeThePaintShowsTheSameForm) {
    DemoProcesses demo("Windowed");
    // Must precede start_first(), because the flag is read when the command is put together.
    demo.set_windowed();
    const unsigned long window = start_first(demo);
    ASSERT_NE(window, 0u);
    expect_the_test_form(x_, window);
    close_first(demo, window);
}

TEST_F(FormDemo, AClickArrivesAsOnePressAndOneReleaseAtTheCaptureChange) {
    DemoProcesses demo("Clicks");
    const unsigned long window = start_first(demo);
    ASSERT_NE(window, 0u);
    x_.click(window, 100, 200);
    ASSERT_TRUE(demo.wait_for_line("release 100 200 done", EVENT_MS));
    x_.click(window, 30, 40);
    ASSERT_TRUE(demo.wait_for_line("release 30 40 done", EVENT_MS));
    // The prefix "press" also matches the "pressed ID" lines of buttons, so both points have to
    // lie clear of any bound button.
    EXPECT_EQ(lines_starting(demo, "press"), (std::vector<std::string>{"press 100 200", "press 30 40"}));
    EXPECT_EQ(lines_starting(demo, "release"),
              (std::vector<std::string>{"release 100 200 done", "release 30 40 done"}));
    close_first(demo, window);
}

TEST_F(FormDemo, KeysArriveAsTheMappedKeyCodes) {
    DemoProcesses demo("Keys");
    const unsigned long window = start_first(demo);
    ASSERT_NE(window, 0u);
    x_.focus(window);
    struct Case {
        unsigned long keysym;
        int code;
    };
    // BackSpace and Escape share code 11, and F5 is expected with code 0, so it too must leave a
    // down and an up line.
    const Case cases[] = {
        {XK_F1, 61},     {XK_F2, 62},  {XK_F3, 58},  {XK_F4, 59}, {XK_Return, 9}, {XK_BackSpace, 11},
        {XK_Escape, 11}, {XK_Left, 4}, {XK_Down, 7}, {XK_a, 20},  {XK_7, 53},     {XK_F5, 0},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        x_.key(c.keysym);
        const std::string code = std::to_string(c.code);
        expected.push_back("key " + code + " down first");
        expected.push_back("key " + code + " up first");
        // For Escape this returns at once, on the line BackSpace left. The last key needs a code
        // of its own, as F5 has, so that its wait brings the record up to date before the
        // comparison below.
        EXPECT_TRUE(demo.wait_for_line(expected.back(), EVENT_MS)) << "keysym " << c.keysym;
    }
    EXPECT_EQ(lines_starting(demo, "key"), expected);
    close_first(demo, window);
}

TEST_F(FormDemo, ASecondStartHandsItsCommandLineToTheFirst) {
    DemoProcesses demo("HandOver");
    const unsigned long window = start_first(demo);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(demo.start("lockoff now").get(), EXIT_HANDED_OVER);
    EXPECT_TRUE(demo.wait_for_line("line lockoff now", EVENT_MS));
    EXPECT_EQ(demo.start("").get(), EXIT_HANDED_OVER);
    EXPECT_TRUE(demo.wait_for_line("line ", EVENT_MS));  // an empty line arrives empty
    // A start that hands over must not leave a window of its own.
    EXPECT_EQ(x_.windows_of_class(demo.window_class()).size(), 1u);
    close_first(demo, window);
}

TEST_F(FormDemo, TenStartsAtOnceLeaveOneInstanceThatGetsTheOtherNineLines) {
    DemoProcesses demo("Ten");
    // start_first() is not used here, so the class is set by hand; TearDown needs it to close the
    // instance if the test stops early.
    running_class_ = demo.window_class();
    // The futures block in their destructors until their processes end. As fixture members they go
    // after TearDown has asked the window to close; local ones would block before it.
    std::vector<std::future<int>>& starts = starts_;
    for (int i = 0; i < 10; ++i)
        starts.push_back(demo.start("start " + std::to_string(i)));
    auto ended = [&](std::size_t i) {
        // A wait of zero only asks for the state and does not block.
        return starts[i].wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    // Nine hand over and end; the one that came first keeps running.
    wait_until(
        [&] {
            int count = 0;
            for (std::size_t i = 0; i < starts.size(); ++i)
                count += ended(i) ? 1 : 0;
            // Also true if all ten ended, which the check of running below then reports.
            return count >= 9;
        },
        30000);
    sleep_ms(200);  // a tenth that ends late would show here
    std::vector<std::string> expected;
    int running = -1;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (!ended(i)) {
            EXPECT_EQ(running, -1) << "two starts still run";
            running = static_cast<int>(i);
            continue;
        }
        // get() leaves the future without a state, so ended() must not be asked about this start
        // again.
        EXPECT_EQ(starts[i].get(), EXIT_HANDED_OVER) << "start " << i;
        expected.push_back("line start " + std::to_string(i));
    }
    EXPECT_EQ(expected.size(), 9u);
    ASSERT_NE(running, -1);
    const unsigned long window = x_.wait_for_window(demo.window_class(), START_MS);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(x_.windows_of_class(demo.window_class()).size(), 1u);
    for (const std::string& line : expected)
        EXPECT_TRUE(demo.wait_for_line(line, EVENT_MS)) << line;
    std::vector<std::string> got = lines_starting(demo, "line ");
    // The order of arrival is open, so both sides are sorted; equal lists also show that no line
    // came twice.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(lines_starting(demo, "ready").size(), 1u);
    // close_first() collects the exit code from first_, so the surviving start has to be moved
    // there.
    first_ = std::move(starts[static_cast<std::size_t>(running)]);
    close_first(demo, window);
}

TEST_F(FormDemo, AMessageBoxTitledWithTheNameCountsAsARunningInstance) {
    DemoProcesses demo("Dialog");
    std::future<int> dialog = demo.start("", true, 15);
    unsigned long box = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            // The class "Dialog" is not specific to this test, so the title, with its random
            // suffix, picks out the box.
            for (unsigned long w : x_.windows_of_class("Dialog"))
                if (x_.title(w) == demo.name())
                    box = w;
            return box != 0;
        },
        START_MS));
    EXPECT_EQ(demo.start("run").get(), EXIT_HANDED_OVER);
    // The second start has to end before it creates a window or writes "ready".
    EXPECT_TRUE(x_.windows_of_class(demo.window_class()).empty());
    EXPECT_TRUE(lines_starting(demo, "ready").empty());
    x_.focus(box);
    x_.key(XK_Return);  // the box ends on Enter (or when its time runs out)
    // The wait of 20 seconds outlasts the box's limit of 15, and the exit code is left unchecked
    // because either ending is accepted.
    EXPECT_EQ(dialog.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST_F(FormDemo, TheWindowManagersCloseRequestReachesQueryClose) {
    DemoProcesses demo("Close");
    const unsigned long window = start_first(demo);
    ASSERT_NE(window, 0u);
    close_first(demo, window);
    // The program writes this line after its run loop returns, so it shows an orderly end and not
    // just a vanished window.
    EXPECT_TRUE(demo.wait_for_line("ended", EVENT_MS));
    EXPECT_TRUE(x_.windows_of_class(demo.window_class()).empty());
}

}  // namespace
