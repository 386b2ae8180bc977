// The shell program in use under Xvfb, on the skins and languages the device image ships: taps on
// the home icons start their programs.
#include "shell_program.h"

#include "foundation/archive.h"
#include "foundation/registry.h"

namespace {

// The command line of a launch record, as the record escapes it.
std::string launched_command(const std::string& line) {
    const std::size_t last = line.rfind('\t');
    return last == std::string::npos ? std::string() : line.substr(last + 1);
}

// The plus menu on the default skin: its command buttons and rows.
constexpr int HELP_X = 116, HELP_Y = 130;
constexpr int EXIT_X = 364, EXIT_Y = 130;
constexpr int MENU_X = 100;
constexpr int LANGUAGE_Y = 432, SKIN_Y = 496;
// The rows of a submenu of two choices.
constexpr int FIRST_CHOICE_Y = 278, SECOND_CHOICE_Y = 342;
// The box the menu panel covers.
constexpr int MENU_LEFT = 40, MENU_RIGHT = 440, MENU_TOP = 200, MENU_BOTTOM = 440;

// One icon record of the page layout file.
struct PageRecord {
    int page;
    std::u16string kind;
};

// The icon records of the page layout file; none when it cannot be read whole.
std::vector<PageRecord> read_pages() {
    ByteBuffer bytes;
    if (read_whole_file(u"\\Program Files\\Brisavel\\pages.db", bytes) != FileRead::ok)
        return {};
    MemoryReader reader(bytes);
    std::vector<PageRecord> records;
    int count = 0;
    if (!read_int(reader, count, 4))
        return {};
    for (int i = 0; i < count; ++i) {
        PageRecord record{};
        std::u16string param;
        if (!read_int(reader, record.page, 4) || !read_wstring(reader, record.kind) || !read_wstring(reader, param))
            return {};
        records.push_back(record);
    }
    return records;
}

// The pages holding an icon of the kind, in file order.
std::vector<int> pages_of(const std::u16string& kind) {
    std::vector<int> pages;
    for (const PageRecord& record : read_pages())
        if (record.kind == kind)
            pages.push_back(record.page);
    return pages;
}

class ShellUseTest : public ShellProgramTest {
protected:
    ShellUseTest() : ShellProgramTest(Skins::Shipped) {}

    // Taps the plus icon; true once the menu covers its box.
    bool open_plus_menu() {
        const Screen before = screen();
        tap(face_x(0), face_y(0));
        const int box = (MENU_RIGHT - MENU_LEFT) * (MENU_BOTTOM - MENU_TOP);
        const bool shown = wait_until(
            [&] { return differing(before, screen(), MENU_LEFT, MENU_RIGHT, MENU_TOP, MENU_BOTTOM) > box / 2; }, 5000);
        settle();
        return shown;
    }
    // Opens the plus menu, one of its rows and the submenu's row; waits for the screen to settle.
    void choose(int row_y, int choice_y) {
        ASSERT_TRUE(open_plus_menu());
        tap(MENU_X, row_y);
        settle();
        tap(MENU_X, choice_y);
        settle();
    }
    // A long press on the icon of a cell of page 0 picks it up; carried to the right edge, it
    // goes to the next page, where it is dropped. Enter then ends the drag mode and a swipe to
    // the right brings page 0 back.
    void carry_to_next_page(int column, int row) {
        pick_up_and_carry(face_x(column), face_y(row), SCREEN_WIDTH - 8);
        sleep_ms(800);  // the pages scroll to the next one
        stylus_.move(window_, SCREEN_WIDTH - 6, face_y(row) + 4);
        sleep_ms(200);
        drop_and_end_drag_mode();
        swipe(100, 420);
    }
    void swipe(int from_x, int to_x) {
        const int y = 540;
        x_.raise(window_);
        stylus_.move(window_, from_x, y);
        stylus_.button(true);
        const int step = from_x < to_x ? 20 : -20;
        for (int x = from_x; (step > 0 ? x <= to_x : x >= to_x); x += step) {
            stylus_.move(window_, x, y);
            sleep_ms(15);
        }
        stylus_.button(false);
        settle();
    }
    // How many pixels differ between the middle of the icon face of one cell of row 0 of a and
    // that of another of b.
    static int faces_differing(const Screen& a, int a_column, const Screen& b, int b_column) {
        if (a.size() != b.size() || a.empty())
            return -1;
        int count = 0;
        for (int y = face_y(0) - 30; y < face_y(0) + 30; ++y)
            for (int dx = -30; dx < 30; ++dx) {
                const X11Session::Rgb& p = a[static_cast<std::size_t>(y * SCREEN_WIDTH + face_x(a_column) + dx)];
                const X11Session::Rgb& q = b[static_cast<std::size_t>(y * SCREEN_WIDTH + face_x(b_column) + dx)];
                count += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return count;
    }
    // Whether the caption strips of the first two rows of icons differ, where a language shows
    // its words.
    static bool captions_differ(const Screen& a, const Screen& b) {
        for (int row = 0; row < 2; ++row)
            if (differing(a, b, 0, SCREEN_WIDTH, row * CELL_HEIGHT + 110, row * CELL_HEIGHT + 140) == 0)
                return false;
        return true;
    }
    // A text value of the shell's key in the device registry; empty when absent.
    static std::u16string choice(const std::u16string& name) {
        std::u16string value;
        registry_get_string(u"HKEY_CURRENT_USER\\Software\\Orvane\\Brisavel", name, value);
        return value;
    }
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
        tap(face_x(c.column), face_y(c.row));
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

TEST_F(ShellUseTest, PlusIconOpensTheMenuWhoseHelpOpensTheHelpPage) {
    start_shell();
    ASSERT_TRUE(open_plus_menu()) << "a tap on the plus icon opened no menu";
    const std::size_t seen = launches().size();
    tap(HELP_X, HELP_Y);
    const std::string line = next_launch(seen);
    ASSERT_FALSE(line.empty()) << "Help opened nothing";
    // The page opens with the program its file type names.
    EXPECT_EQ(fold_lower(launched_program(line)), "iexplore") << line;
    EXPECT_EQ(launched_command(line), "\\\\Program Files\\\\Brisavel\\\\help_english.htm") << line;
}

TEST_F(ShellUseTest, SkinAndLanguageChosenInTheMenuShowAtOnceAndSurviveARestart) {
    start_shell();
    const Screen daylight = screen();
    // The night skin from the next frame on: the wallpaper between the icons changes at once.
    choose(SKIN_Y, SECOND_CHOICE_Y);
    const Screen night = screen();
    EXPECT_GT(differing(daylight, night, 0, SCREEN_WIDTH, 500, 600), 100 * SCREEN_WIDTH / 2)
        << "the night skin's colors are not shown";
    EXPECT_EQ(choice(u"Skin"), u"night");
    // Russian captions: the caption strips change, the icon faces stay.
    choose(LANGUAGE_Y, SECOND_CHOICE_Y);
    const Screen russian = screen();
    EXPECT_TRUE(captions_differ(night, russian)) << "the captions stay as they were";
    EXPECT_EQ(differing(night, russian, face_x(1) - 30, face_x(1) + 30, face_y(0) - 30, face_y(0) + 30), 0);
    EXPECT_EQ(choice(u"Language"), u"russian");

    // Both choices come back at the next start.
    ASSERT_TRUE(stop_shell());
    start_shell();
    EXPECT_FALSE(captions_differ(russian, screen())) << "the language was not kept";
    EXPECT_EQ(differing(russian, screen(), 0, SCREEN_WIDTH, 500, 600), 0) << "the skin was not kept";
    EXPECT_EQ(choice(u"Skin"), u"night");
    EXPECT_EQ(choice(u"Language"), u"russian");
}

// The icons of the default page, in order: Menu, Phone, Messages, Running, E-mail, ...
TEST_F(ShellUseTest, AnIconCarriedToTheSecondPageStaysThereAfterARestartAndASkinSwitch) {
    start_shell();
    ASSERT_EQ(pages_of(u"phone"), std::vector<int>{0});
    const Screen one_page = screen();
    carry_to_next_page(1, 0);
    // Page 0 shows again, Messages where Phone was.
    EXPECT_GT(differing(one_page, screen(), CELL_WIDTH, 2 * CELL_WIDTH, 0, CELL_HEIGHT), 0);

    // Exit from the menu writes the layout; the next start shows it.
    ASSERT_TRUE(open_plus_menu());
    tap(EXIT_X, EXIT_Y);
    ASSERT_TRUE(wait_for_end()) << "Exit did not end the shell";
    EXPECT_EQ(pages_of(u"phone"), std::vector<int>{1});
    start_shell();
    EXPECT_EQ(pages_of(u"phone"), std::vector<int>{1}) << "the start did not keep the layout";
    const Screen two_pages = screen();
    EXPECT_GT(differing(one_page, two_pages, 0, SCREEN_WIDTH, 600, SCREEN_HEIGHT), 0) << "no second page dot";
    swipe(420, 60);
    EXPECT_EQ(faces_differing(one_page, 1, screen(), 0), 0) << "page 1 does not start with the phone icon";
    swipe(100, 420);

    // A move not yet written survives the skin switch's rebuild of the page.
    ASSERT_EQ(pages_of(u"sms"), std::vector<int>{0});
    carry_to_next_page(1, 0);
    choose(SKIN_Y, SECOND_CHOICE_Y);
    EXPECT_EQ(choice(u"Skin"), u"night");
    EXPECT_EQ(pages_of(u"sms"), std::vector<int>{1});
    EXPECT_EQ(pages_of(u"phone"), std::vector<int>{1});
}

}  // namespace
