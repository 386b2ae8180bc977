// The application and settings picker of the real shell under Xvfb, on the skins the device image
// ships: ticked entries become icons on the current page and stay in the page layout file.
#include "shell_program.h"

#include <cstdint>

namespace {

// The icon face is 88 pixels square with rounded corners, so only its inner part is compared.
constexpr int FACE_INNER_HALF = 35;
// The plus menu's rows and the picker's: its rows 104 pixels high below the 64-pixel title bar,
// the confirm button at the bar's right.
constexpr int MENU_X = 128, APPLICATIONS_Y = 240, SETTINGS_Y = 304;
constexpr int PICK_X = 300, FIRST_ROW_Y = 116, ROW_HEIGHT = 104, CONFIRM_X = 415, CONFIRM_Y = 32;

// One record of the page layout file: the page, the icon's kind and its parameter.
struct LayoutRecord {
    int page;
    std::string kind, param;
};

// Reads the layout file: a 4-byte count, then per record a 4-byte page and two texts, each a
// length (one byte, or its negated width followed by a wider length) and 16-bit units.
class LayoutReader {
public:
    explicit LayoutReader(std::string bytes) : bytes_(std::move(bytes)) {}
    bool read(std::vector<LayoutRecord>& records) {
        int count = 0;
        if (!integer(4, count))
            return false;
        for (int i = 0; i < count; ++i) {
            LayoutRecord record;
            if (!integer(4, record.page) || !text(record.kind) || !text(record.param))
                return false;
            records.push_back(record);
        }
        return at_ == bytes_.size();
    }

private:
    bool integer(std::size_t width, int& out) {
        if (bytes_.size() - at_ < width)
            return false;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += width;
        // One-byte lengths are signed: a negative one gives the width of the length that follows.
        out = width == 1 ? static_cast<int>(static_cast<std::int8_t>(value)) : static_cast<int>(value);
        return true;
    }
    bool text(std::string& out) {
        int length = 0;
        if (!integer(1, length) || (length < 0 && !integer(static_cast<std::size_t>(-length), length)))
            return false;
        out.clear();
        for (int i = 0; i < length; ++i) {
            int unit = 0;
            if (!integer(2, unit))
                return false;
            out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        return true;
    }

    std::string bytes_;
    std::size_t at_ = 0;
};

class FormsPickerTest : public ShellProgramTest {
protected:
    FormsPickerTest() : ShellProgramTest(Skins::Shipped) {}

    // The stylus drawn along the column from one height to another, in steps; resting at the end
    // before it lifts leaves the list no speed to glide on.
    void drag(int from_y, int to_y, int step, int rest_ms) {
        x_.focus(window_);
        x_.raise(window_);
        stylus_.move(window_, PICK_X, from_y);
        stylus_.button(true);
        for (int y = from_y; (to_y - y) * (to_y - from_y) > 0; y += to_y > from_y ? step : -step) {
            stylus_.move(window_, PICK_X, y);
            sleep_ms(15);
        }
        stylus_.move(window_, PICK_X, to_y);
        sleep_ms(rest_ms);
        stylus_.button(false);
        sleep_ms(100);
    }
    void open_picker(int menu_y) {
        press_and_settle(face_x({0, 0}), face_y({0, 0}));
        press_and_settle(MENU_X, menu_y);
    }
    // Ticks the rows of the list as it stands and confirms.
    void pick(const std::vector<int>& rows) {
        for (int row : rows)
            press_and_settle(PICK_X, FIRST_ROW_Y + ROW_HEIGHT * row);
        press_and_settle(CONFIRM_X, CONFIRM_Y);
    }
    // Pixels that differ between the inner faces of two cells of the same screen.
    static int faces_differing(const Screen& screen, Cell a, Cell b) {
        return boxes_differing(screen, face_x(a), face_y(a), face_x(b), face_y(b), FACE_INNER_HALF);
    }
    static int face_changed(const Screen& before, const Screen& after, Cell cell) {
        return differing(before, after, face_x(cell) - FACE_INNER_HALF, face_x(cell) + FACE_INNER_HALF,
                         face_y(cell) - FACE_INNER_HALF, face_y(cell) + FACE_INNER_HALF);
    }
    // Ends the shell as its window manager would, then reads the layout file it left.
    std::vector<LayoutRecord> layout_after_exit() {
        EXPECT_TRUE(stop_shell());
        std::vector<LayoutRecord> records;
        EXPECT_TRUE(LayoutReader(device_.read_file(u"\\Program Files\\Brisavel\\pages.db")).read(records));
        return records;
    }
};

// The default page holds twelve icons in three rows of four: new ones go to the fourth row.
constexpr Cell FIRST_FREE{0, 3}, SECOND_FREE{1, 3}, THIRD_FREE{2, 3};
constexpr Cell BROWSER{1, 2}, BATTERY{1, 1};
constexpr int SAME_FACE = 200;

TEST_F(FormsPickerTest, TwoTickedApplicationsBecomeTwoIconsKeptInThePages) {
    start_shell();
    x_.focus(window_);
    settle();
    const Screen before = screen();
    ASSERT_FALSE(before.empty());
    // Sorted by name: ActiveSync, Browser, Calendar, Camera, ...
    open_picker(APPLICATIONS_Y);
    pick({1, 3});
    const Screen after = screen();
    ASSERT_FALSE(after.empty());
    EXPECT_GT(face_changed(before, after, FIRST_FREE), 2000);
    EXPECT_GT(face_changed(before, after, SECOND_FREE), 2000);
    EXPECT_EQ(face_changed(before, after, THIRD_FREE), 0);
    // The browser's icon is the one the default page already shows (up to the few pixels of the
    // wallpaper that its face lets through); another icon differs in thousands.
    EXPECT_LT(faces_differing(after, FIRST_FREE, BROWSER), SAME_FACE);

    const std::vector<LayoutRecord> records = layout_after_exit();
    ASSERT_EQ(records.size(), 14u);
    const std::vector<std::string> picked = {"browser.lnk", "camera.lnk"};
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const LayoutRecord& record = records[12 + i];
        EXPECT_EQ(record.page, 0) << record.kind;
        const std::string param = fold_lower(record.param);
        EXPECT_EQ(param.substr(param.size() - std::min(param.size(), picked[i].size())), picked[i]) << record.param;
    }
}

TEST_F(FormsPickerTest, ThePowerAppletBecomesABatteryIcon) {
    start_shell();
    x_.focus(window_);
    settle();
    const Screen before = screen();
    ASSERT_FALSE(before.empty());
    // Nineteen entries sorted by name, Power the thirteenth, the sound profile's entry next: flung
    // to the end, the list shows its last five rows and a part of Profile's above them; drawn back
    // by two rows, Power's is the first row under the title bar.
    open_picker(SETTINGS_Y);
    for (int fling = 0; fling < 3; ++fling)
        drag(600, 100, 60, 0);
    settle();
    drag(300, 300 + 2 * ROW_HEIGHT - 8, 10, 300);
    settle();
    pick({0});
    const Screen after = screen();
    EXPECT_GT(face_changed(before, after, FIRST_FREE), 2000);
    EXPECT_LT(faces_differing(after, FIRST_FREE, BATTERY), SAME_FACE);
    const std::vector<LayoutRecord> records = layout_after_exit();
    ASSERT_EQ(records.size(), 13u);
    EXPECT_EQ(records.back().kind, "battery");
    EXPECT_EQ(records.back().page, 0);
}

}  // namespace
