// The shell program in use under Xvfb, on the skins and languages the device image ships: taps on
// the home icons start their programs.
#include "shell_program.h"

namespace {

// One cell of the home page: 60 x 80 design units shown x2, the face 10 units below its top.
constexpr int CELL_WIDTH = 120;
constexpr int CELL_HEIGHT = 160;
constexpr int FACE_MIDDLE_Y = 64;

int cell_x(int column) { return column * CELL_WIDTH + CELL_WIDTH / 2; }
int cell_y(int row) { return row * CELL_HEIGHT + FACE_MIDDLE_Y; }

class ShellUseTest : public ShellProgramTest {
protected:
    ShellUseTest() : ShellProgramTest(Skins::Shipped) {}
};

TEST_F(ShellUseTest, TapsOnIconsStartTheirPrograms) {
    start_shell();
    struct Case {
        const char* icon;
        int column, row;
        std::vector<std::string> in_record;  // texts of the launch line
    };
    const Case cases[] = {
        {"Phone", 1, 0, {"cprog.exe"}},
        {"Messages", 2, 0, {"tmail.exe", "-service \"SMS\""}},
        {"E-mail", 0, 1, {"tmail.exe"}},
    };
    for (const Case& c : cases) {
        const std::size_t seen = launches().size();
        tap(cell_x(c.column), cell_y(c.row));
        const std::string line = next_launch(seen);
        ASSERT_FALSE(line.empty()) << c.icon << " started nothing";
        for (const std::string& text : c.in_record)
            EXPECT_NE(fold_lower(line).find(fold_lower(text)), std::string::npos) << c.icon << ": " << line;
        settle();
    }
}

}  // namespace
