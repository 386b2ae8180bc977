// The person's home-page layout through the real shell under Xvfb: a move made in drag mode and
// ended with Return survives a kill -9, and a damaged pages.db stays beside the rewritten one.
#include <signal.h>

#include "foundation/archive.h"
#include "foundation/registry.h"
#include "launcher/page_layout.h"
#include "shell_program.h"

namespace {

const std::u16string PAGES = u"\\Program Files\\Brisavel\\pages.db";
const std::u16string DAMAGED_COPY = PAGES + u".damaged";

class LayoutKeptTest : public ShellProgramTest {
protected:
    LayoutKeptTest() : ShellProgramTest(Skins::Shipped) {}

    // The kinds of page 0 in the layout file, in order.
    std::vector<std::u16string> kinds_written() const {
        const std::string bytes = device_.read_file(PAGES);
        const LayoutRecords file =
            read_layout(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        std::vector<std::u16string> kinds;
        for (const LayoutRecord& r : file.records)
            if (r.page == 0)
                kinds.push_back(r.kind);
        return kinds;
    }
    // A long press on a cell of row 0 picks its icon up; it is carried to another cell of the
    // row and dropped there, and Return ends drag mode.
    void move_in_drag_mode(int from_column, int to_column) {
        pick_up_and_carry(face_x(from_column), face_y(0), face_x(to_column));
        sleep_ms(200);
        drop_and_end_drag_mode();
    }
    // The middle of the icon face of a cell of row 0.
    static Screen face(const Screen& screen, int column) {
        Screen pixels;
        if (screen.empty())
            return pixels;
        for (int y = FACE_MIDDLE_Y - 30; y < FACE_MIDDLE_Y + 30; ++y)
            for (int dx = -30; dx < 30; ++dx)
                pixels.push_back(screen[static_cast<std::size_t>(y * SCREEN_WIDTH + face_x(column) + dx)]);
        return pixels;
    }
    static bool same(const Screen& a, const Screen& b) {
        return !a.empty() && std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
                   return p.r == q.r && p.g == q.g && p.b == q.b;
               });
    }
    // Kills the shell as a crash or a power cut would end it.
    bool kill_shell() {
        const int pid = x_.pid_of(window_);
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return false;
        return wait_for_end();
    }
    // The shell's log as ASCII text, without its byte-order mark.
    std::string shell_log() const {
        const std::string bytes = device_.read_file(u"\\Temp\\Brisavel.exe.txt");
        std::string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i + 1] ? '?' : bytes[i];
        return text;
    }
};

// The icons of the default page's first row: Menu, Phone, Messages, Running.
TEST_F(LayoutKeptTest, AMoveEndedWithReturnSurvivesAKill) {
    start_shell();
    const std::vector<std::u16string> before = kinds_written();
    ASSERT_GE(before.size(), 4u);
    ASSERT_EQ(before[1], u"phone");
    const Screen start = screen();
    move_in_drag_mode(1, 3);
    std::vector<std::u16string> moved = before;
    moved.erase(moved.begin() + 1);
    moved.insert(moved.begin() + 3, u"phone");
    EXPECT_TRUE(wait_until([&] { return kinds_written() == moved; }, 10000))
        << "the move did not reach pages.db after Return";
    const Screen after_move = screen();
    ASSERT_FALSE(same(face(start, 3), face(after_move, 3))) << "the move changed nothing on the screen";

    ASSERT_TRUE(kill_shell()) << "the shell could not be killed";
    EXPECT_EQ(kinds_written(), moved);
    start_shell();
    EXPECT_EQ(kinds_written(), moved) << "the start did not keep the layout";
    EXPECT_TRUE(same(face(after_move, 3), face(screen(), 3))) << "the phone icon is not where it was moved";
    EXPECT_TRUE(same(face(after_move, 1), face(screen(), 1)));
}

TEST_F(LayoutKeptTest, ADamagedLayoutIsKeptBesideTheNewOne) {
    ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 1));
    // The default page's file, with the length byte of its third record's kind ("sms") flipped.
    start_shell();
    ASSERT_TRUE(stop_shell());
    std::string damaged = device_.read_file(PAGES);
    constexpr std::size_t SMS_LENGTH = 4 + 14 + 16 + 4;
    ASSERT_GT(damaged.size(), SMS_LENGTH);
    ASSERT_EQ(damaged[SMS_LENGTH], '\x03');
    damaged[SMS_LENGTH] = '\x43';
    ASSERT_TRUE(device_.write_file(PAGES, damaged));
    ASSERT_TRUE(device_.write_file(DAMAGED_COPY, "an older damaged copy"));

    start_shell();
    EXPECT_EQ(device_.read_file(DAMAGED_COPY), damaged) << "the damaged file was not kept as it was";
    const std::string pages = device_.read_file(PAGES);
    EXPECT_NE(pages, damaged);
    EXPECT_FALSE(pages.empty());
    const std::string log = shell_log();
    const std::string head = "fill_page %app_path%/pages.db is damaged (";
    const std::size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << "no log line tells of the damaged file";
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("); the page goes on with the "), std::string::npos) << line;
    EXPECT_NE(line.find(" that could be read, and the file as it was is kept as %app_path%/pages.db.damaged"),
              std::string::npos)
        << line;
}

}  // namespace
