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

// The command line of a launch record, as the record escapes it.
std::string launched_command(const std::string& line) {
    const std::size_t last = line.rfind('\t');
    return last == std::string::npos ? std::string() : line.substr(last + 1);
}

class ShellUseTest : public ShellProgramTest {
protected:
    ShellUseTest() : ShellProgramTest(Skins::Shipped) {}
};

TEST_F(ShellUseTest, TapsOnIconsStartTheirPrograms) {
    start_shell();
    struct Case {
        const char* icon;
        int column, row;
        const char* program;  // base name, lower case
        const char* command;  // the launch's command line, escaped as in the record
    };
    // Every launching icon of the default page. The applet icons start the control panel with
    // their applet; the shortcut icons start what their Start-menu shortcut names, with the
    // shortcut's arguments and then the program's own path.
    const Case cases[] = {
        {"Phone", 1, 0, "cprog", ""},
        {"Messages", 2, 0, "tmail", "-service \"SMS\""},
        {"E-mail", 0, 1, "tmail", ""},
        {"Battery", 1, 1, "ctlpnl", "cplmain.cpl,3"},
        {"Clock", 3, 1, "ctlpnl", "cplmain.cpl,16"},
        {"Memory", 0, 2, "ctlpnl", "cplmain.cpl,4"},
        {"Browser", 1, 2, "iexplore", "\\\\windows\\\\iexplore.exe"},
        {"Calendar", 2, 2, "poutlook", "calendar \\\\windows\\\\poutlook.exe"},
        {"Tasks", 3, 2, "poutlook", "tasks"},
    };
    for (const Case& c : cases) {
        const std::size_t seen = launches().size();
        tap(cell_x(c.column), cell_y(c.row));
        const bool boxed = std::string(c.program) == "ctlpnl";
        const std::string line = boxed ? next_boxed_launch(seen) : next_launch(seen);
        if (boxed) {
            EXPECT_TRUE(boxes_of(launched_pid(line)).empty()) << c.icon << "'s applet window stays";
        }
        ASSERT_FALSE(line.empty()) << c.icon << " started nothing";
        EXPECT_EQ(fold_lower(launched_program(line)), c.program) << c.icon << ": " << line;
        EXPECT_EQ(launched_command(line), c.command) << c.icon << ": " << line;
        EXPECT_EQ(launches().size(), seen + 1) << c.icon << " started more than once";
        settle();
    }
}

}  // namespace
