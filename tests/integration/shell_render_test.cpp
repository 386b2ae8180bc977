// The shell's window on the X display shows what the home form renders without a display: the
// same device, the same skin, the same frame, apart from the texts of the time.
#include "shell_program.h"

#include "tests/integration/shell_render.h"

namespace {

// The icons whose faces show the time and the date: Clock (column 3, row 1) and Calendar
// (column 2, row 2), each a whole cell.
struct Box {
    int x0, x1, y0, y1;
};
constexpr Box TIME_TEXTS[] = {{360, 480, 160, 320}, {240, 360, 320, 480}};

bool masked(int x, int y) {
    for (const Box& box : TIME_TEXTS)
        if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1)
            return true;
    return false;
}

class ShellRenderTest : public ShellProgramTest {
protected:
    ShellRenderTest() : ShellProgramTest(Skins::Shipped) {}
};

TEST_F(ShellRenderTest, WindowShowsTheHeadlessRenderOfTheHomeForm) {
    start_shell();
    const Screen shown = screen();
    ASSERT_FALSE(shown.empty());
    // The page layout the shell wrote is the one the render reads.
    ASSERT_TRUE(stop_shell());
    const std::vector<std::uint16_t> rendered = headless_home(SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_EQ(rendered.size(), shown.size());
    int differing_pixels = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * SCREEN_WIDTH + x);
            if (masked(x, y) || pack(shown[at]) == rendered[at])
                continue;
            if (differing_pixels++ == 0) {
                first_x = x;
                first_y = y;
            }
        }
    EXPECT_EQ(differing_pixels, 0) << "first at " << first_x << ", " << first_y;
}

}  // namespace
