// The contact list and the contact card of the real shell under Xvfb, on the skins the device
// image ships, over three contacts added with the device console, one with a photo.
#include "shell_program.h"

#include "console_run.h"

namespace {

// The icon faces are 88 pixels square; the default page fills three rows, so picked icons go
// to the fourth.
constexpr int FACE_INNER_HALF = 30;
constexpr int CONTACTS_MENU_X = 128, CONTACTS_MENU_Y = 368;
// The contact list: rows 88 pixels high below the 64-pixel title bar, the confirm button at the
// bar's right, the ruler down the right edge with its letters spread over its height.
constexpr int LIST_ROW_X = 250, FIRST_ROW_Y = 108, ROW_HEIGHT = 88, PHOTO_X = 52, PHOTO_HALF = 24;
constexpr int CONFIRM_X = 415, CONFIRM_Y = 32;
constexpr int RULER_X = 455, RULER_A_Y = 173, RULER_M_Y = 351, RULER_Z_Y = 529;
constexpr int HINT_X0 = 180, HINT_X1 = 300, HINT_Y0 = 262, HINT_Y1 = 382;
// The card: the first field row's buttons, the back button at the bottom.
constexpr int SMS_X = 348, ACTION_X = 411, FIRST_FIELD_Y = 238, BACK_X = 240, BACK_Y = 563;

constexpr Cell FIRST_FREE{0, 3}, SECOND_FREE{1, 3};

class FormsContactsTest : public ShellProgramTest {
protected:
    FormsContactsTest() : ShellProgramTest(Skins::Shipped) {}

    void SetUp() override {
        ShellProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string photo = shell_word(device_.host_path(u"\\Windows\\camera.exe.png"));
        for (const std::string& contact :
             {"--first Zoe --last Quill --mobile 5550101 --photo " + photo,
              std::string("--first adam --last Brook --company Acme --mobile 5550102 --email1 adam@example.com"),
              std::string("--first Mia --last Stone --hometel 5550103")}) {
            const ConsoleOutput added = run_devicectl(device_.root(), "contact add " + contact);
            ASSERT_EQ(added.code, 0) << added.text;
        }
        start_shell();
    }

    void open_contact_list() {
        press_and_settle(face_x({0, 0}), face_y({0, 0}));
        press_and_settle(CONTACTS_MENU_X, CONTACTS_MENU_Y);
    }
    // The screen while the stylus rests on a point.
    Screen held_at(int x, int y) {
        x_.focus(window_);
        x_.raise(window_);
        stylus_.move(window_, x, y);
        stylus_.button(true);
        sleep_ms(400);
        Screen held = screen();
        stylus_.button(false);
        sleep_ms(300);
        return held;
    }
    static int box_differing(const Screen& a, const Screen& b, int x, int y, int half) {
        return differing(a, b, x - half, x + half, y - half, y + half);
    }
    // Picks adam and Zoe from the list and confirms: their icons come in list order.
    void pick_two() {
        open_contact_list();
        press_and_settle(LIST_ROW_X, FIRST_ROW_Y);
        press_and_settle(LIST_ROW_X, FIRST_ROW_Y + 2 * ROW_HEIGHT);
        press_and_settle(CONFIRM_X, CONFIRM_Y);
    }
    // Taps a contact icon and collects the screens of its opening until the card rests.
    std::vector<Screen> open_card(Cell cell) {
        x_.focus(window_);
        x_.raise(window_);
        stylus_.move(window_, face_x(cell), face_y(cell));
        stylus_.button(true);
        sleep_ms(60);
        stylus_.button(false);
        std::vector<Screen> frames;
        for (int i = 0; i < 40; ++i)
            frames.push_back(screen());
        settle();
        frames.push_back(screen());
        return frames;
    }
    // Taps a button of the card and answers the program launch it recorded.
    std::string launch_of(int x, int y) {
        const std::size_t seen = launches().size();
        press_and_settle(x, y);
        return next_launch(seen);
    }
};

TEST_F(FormsContactsTest, TheListIsSortedWithItsRuler) {
    open_contact_list();
    const Screen list = screen();
    ASSERT_FALSE(list.empty());
    // adam Brook, Mia Stone, Zoe Quill: only Zoe, the last, has a photo; the others show the frame.
    const auto photo_y = [](int row) { return FIRST_ROW_Y + row * ROW_HEIGHT; };
    EXPECT_EQ(boxes_differing(list, PHOTO_X, photo_y(0), PHOTO_X, photo_y(1), PHOTO_HALF), 0);
    EXPECT_GT(boxes_differing(list, PHOTO_X, photo_y(0), PHOTO_X, photo_y(2), PHOTO_HALF), 300);

    // The ruler holds A, M and Z over its height: the hint shows a different letter at each.
    const Screen a = held_at(RULER_X, RULER_A_Y);
    const Screen m = held_at(RULER_X, RULER_M_Y);
    const Screen z = held_at(RULER_X, RULER_Z_Y);
    for (const Screen* held : {&a, &m, &z})
        EXPECT_GT(differing(list, *held, HINT_X0, HINT_X1, HINT_Y0, HINT_Y1), 2000);
    EXPECT_GT(differing(a, m, HINT_X0, HINT_X1, HINT_Y0, HINT_Y1), 100);
    EXPECT_GT(differing(m, z, HINT_X0, HINT_X1, HINT_Y0, HINT_Y1), 100);
    EXPECT_GT(differing(a, z, HINT_X0, HINT_X1, HINT_Y0, HINT_Y1), 100);
    // Released, the hint goes and the rows stay where they were.
    settle();
    EXPECT_EQ(differing(list, screen(), 0, 420, 64, SCREEN_HEIGHT), 0);
}

TEST_F(FormsContactsTest, TwoPickedContactsBecomeIconsWhoseCardsCallAndWrite) {
    x_.focus(window_);
    settle();
    const Screen home = screen();
    pick_two();
    const Screen picked = screen();
    ASSERT_FALSE(picked.empty());
    for (const Cell cell : {FIRST_FREE, SECOND_FREE})
        EXPECT_GT(box_differing(home, picked, face_x(cell), face_y(cell), FACE_INNER_HALF), 1000);
    // adam's icon shows the photo frame, Zoe's her photo.
    EXPECT_GT(boxes_differing(picked, face_x(FIRST_FREE), face_y(FIRST_FREE), face_x(SECOND_FREE), face_y(SECOND_FREE),
                              FACE_INNER_HALF),
              300);

    // The card zooms out of the icon: a frame on the way is neither the home page nor the card.
    const std::vector<Screen> frames = open_card(FIRST_FREE);
    const Screen& card = frames.back();
    ASSERT_FALSE(card.empty());
    EXPECT_GT(differing(picked, card, 0, SCREEN_WIDTH, 40, 600), 50000);
    int between = 0;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i)
        between += differing(frames[i], picked, 0, SCREEN_WIDTH, 40, 600) > 5000 &&
                   differing(frames[i], card, 0, SCREEN_WIDTH, 40, 600) > 5000;
    EXPECT_GT(between, 0) << "no frame of the zoom was seen";

    // adam's first field is his mobile number: the action calls it and closes the card.
    const std::string call = launch_of(ACTION_X, FIRST_FIELD_Y);
    EXPECT_EQ(fold_lower(launched_program(call)), "cprog") << call;
    EXPECT_NE(call.find("5550102"), std::string::npos) << call;
    x_.focus(window_);
    x_.raise(window_);
    EXPECT_TRUE(wait_until([&] { return differing(picked, screen(), 0, SCREEN_WIDTH, 200, 560) < 2000; }, 5000));

    // Zoe's card: "sms" on her mobile row writes to it with the messaging program.
    open_card(SECOND_FREE);
    const std::string message = launch_of(SMS_X, FIRST_FIELD_Y);
    EXPECT_EQ(fold_lower(launched_program(message)), "tmail") << message;
    EXPECT_NE(message.find("5550101"), std::string::npos) << message;

    // Back closes the card without starting anything.
    open_card(SECOND_FREE);
    const std::size_t seen = launches().size();
    press_and_settle(BACK_X, BACK_Y);
    EXPECT_TRUE(wait_until([&] { return differing(picked, screen(), 0, SCREEN_WIDTH, 200, 560) < 2000; }, 5000));
    sleep_ms(500);
    EXPECT_EQ(launches().size(), seen);
}

}  // namespace
