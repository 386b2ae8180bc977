// The demo program showing the test skin's EditForm under Xvfb: a tapped edit gets the native
// box as a child window, keys typed through XTEST (also keys that only a changed keyboard map
// gives) reach the element, the placeholder and "clear" follow in pixels, and the input panel
// types and is remembered for the next start.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "formdemo_process.h"
#include "x11_session.h"

namespace {

// Upper bounds for polling, not fixed waits: a check goes on as soon as its condition holds.
constexpr int START_MS = 20000;
constexpr int EVENT_MS = 15000;

// The form's places in pixels (design units times 2).
constexpr int NAME_X = 20, NAME_Y = 20, NAME_EDIT_WIDTH = 356, NAME_HEIGHT = 40;
// The clear element lies to the right of the edit, which ends at 20 + 356 = 376, so a click on it
// does not land in the native box.
constexpr int CLEAR_X = 400, CLEAR_Y = 40;
constexpr int NOTES_X = 100, NOTES_Y = 120;
constexpr int DONE_X = 60, DONE_Y = 300;

// Adding 127 before the division rounds to the nearest step, which undoes the scaling to 8 bits. A
// channel of 33 gives (33 * 31 + 127) / 255 = 4 in five bits.
std::uint16_t pack(X11Session::Rgb p) {
    const auto down = [](int v, int max) { return (v * max + 127) / 255; };
    return static_cast<std::uint16_t>(down(p.r, 31) << 11 | down(p.g, 63) << 5 | down(p.b, 31));
}

// The colors are compared as 5-6-5 values. For 32 the channels become 4, 8 and 4, thus 4 << 11 | 8
// << 5 | 4 = 0x2104.
constexpr std::uint16_t BACKGROUND = 0x2104;  // (32, 32, 32)
constexpr std::uint16_t NAME_BOX = 0x0010;    // (0, 0, 128)
constexpr std::uint16_t RED = 0xF800;

// Keys of the test's own: key symbols without a key, each mapped to a spare keycode before the
// program starts (so its first keyboard map already holds them), and the modifiers.
class Keyboard {
public:
    // Without a display nothing is mapped and ok() stays false.
    explicit Keyboard(std::initializer_list<KeySym> extra) : display_(XOpenDisplay(nullptr)) {
        if (!display_)
            return;
        int min = 0, max = 0;
        XDisplayKeycodes(display_, &min, &max);
        int per = 0;
        // The map is one flat array with "per" symbols for each keycode, beginning at keycode min.
        // That is why the index below is (code - min) * per + i.
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min), max - min + 1, &per);
        auto wanted = extra.begin();
        // Goes down from the highest keycode and takes only codes whose symbols are all NoSymbol,
        // so no key already in use changes its meaning.
        for (int code = max; code >= min && wanted != extra.end(); --code) {
            bool empty = true;
            for (int i = 0; i < per; ++i)
                empty = empty && map[(code - min) * per + i] == NoSymbol;
            if (!empty)
                continue;
            KeySym sym = *wanted++;
            // One symbol per keycode puts it at the unshifted place, so typing it needs no
            // modifier.
            XChangeKeyboardMapping(display_, code, 1, &sym, 1);
            spare_.emplace_back(sym, static_cast<KeyCode>(code));
        }
        XFree(map);
        // Waits until the server has handled the changes, so a program that connects afterwards
        // reads the new map.
        XSync(display_, False);
        // False when the keyboard had fewer free keycodes than symbols asked for.
        ok_ = spare_.size() == extra.size();
    }
    // The keyboard map belongs to the server and would keep the changes after this connection
    // closes, so the borrowed keycodes are emptied again for later programs.
    ~Keyboard() {
        if (!display_)
            return;
        KeySym none = NoSymbol;
        for (const auto& [sym, code] : spare_)
            XChangeKeyboardMapping(display_, code, 1, &none, 1);
        XCloseDisplay(display_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool ok() const { return ok_; }
    // Types a key symbol given to the constructor through its spare keycode.
    void type_mapped(KeySym keysym) {
        // A symbol that was not given to the constructor types nothing.
        for (const auto& [sym, code] : spare_)
            if (sym == keysym)
                press(code);
    }
    // Only the keycode is looked up and no modifier is added, so this suits symbols that their key
    // gives unshifted, such as XK_h.
    void type(KeySym keysym) { press(XKeysymToKeycode(display_, keysym)); }
    // Presses or releases without the other half, so that a modifier can stay down across other
    // keys. Each call with true needs its call with false, or the key stays held for whatever is
    // typed next.
    void hold(KeySym keysym, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
        XSync(display_, False);
    }

private:
    // Press and release are synced one by one, so the server has handled each before the next is
    // sent.
    void press(KeyCode code) {
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XSync(display_, False);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }

    Display* display_;
    std::vector<std::pair<KeySym, KeyCode>> spare_;
    bool ok_ = false;
};

// Runs the demo on EditForm for each test. Its helpers read back two things, the pixels of the
// demo's window and the lines the demo writes down, and mostly poll, because the demo reacts in
// its own process.
class EditDemo : public testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok())
            GTEST_SKIP() << "no X display";
        // Must be set before start(), since the demo takes the form to show from its environment.
        setenv("ORV_FORMDEMO_FORM", "EditForm", 1);
        start();
    }
    void TearDown() override {
        unsetenv("ORV_FORMDEMO_FORM");
        // Looks the windows up afresh instead of using window_, so a demo is also closed after a
        // test that failed midway or started it twice.
        for (unsigned long window : x_.windows_of_class(demo_.window_class()))
            x_.request_close(window);
    }
    // The steps build on each other: the window exists, the demo reports ready, then the form's
    // background is really on the screen. The focus comes last because keys sent through XTEST go
    // to the window that has it.
    void start() {
        run_ = demo_.start("run");
        window_ = x_.wait_for_window(demo_.window_class(), START_MS);
        ASSERT_NE(window_, 0u);
        ASSERT_TRUE(demo_.wait_for_line("ready", START_MS));
        ASSERT_TRUE(wait_until([&] { return pixel(5, 5) == BACKGROUND; }, START_MS)) << "the form is not shown";
        x_.raise(window_);
        x_.focus(window_);
    }
    void stop() {
        x_.request_close(window_);
        // Waits for the program's end and not just for its window to go, so a following start()
        // meets no demo still running.
        ASSERT_EQ(run_.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }

    std::uint16_t pixel(int x, int y) {
        int width = 0, height = 0;
        const std::vector<X11Session::Rgb> pixels = x_.read_pixels(window_, width, height);
        // Stands for "no such pixel", as when the window could not be read. It differs from the
        // colors the tests look for, so a poll for one of them goes on.
        if (x >= width || y >= height || pixels.empty())
            return 0x1234;
        return pack(pixels[static_cast<std::size_t>(y * width + x)]);
    }
    // The right and bottom edges are exclusive and are cut to the window's size. Nothing read
    // means nothing found, which gives false.
    bool any_pixel_but(int left, int top, int right, int bottom, std::uint16_t value) {
        int width = 0, height = 0;
        const std::vector<X11Session::Rgb> pixels = x_.read_pixels(window_, width, height);
        for (int y = top; y < std::min(bottom, height); ++y)
            for (int x = left; x < std::min(right, width); ++x)
                if (pack(pixels[static_cast<std::size_t>(y * width + x)]) != value)
                    return true;
        return false;
    }
    // The native box: the demo window's mapped child window, with its geometry.
    bool box(XRectangle& r) {
        // A connection of its own, opened and closed for each query, leaves the session's
        // connection alone.
        Display* d = XOpenDisplay(nullptr);
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (XQueryTree(d, window_, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a{};
                // Unmapped children and those only one pixel wide do not count as the box.
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 1) {
                    // The position is relative to the demo's window, so it compares directly with
                    // the form's places.
                    r = XRectangle{static_cast<short>(a.x), static_cast<short>(a.y),
                                   static_cast<unsigned short>(a.width), static_cast<unsigned short>(a.height)};
                    found = true;
                }
            }
            XFree(children);
        }
        XCloseDisplay(d);
        return found;
    }
    bool has_box() {
        XRectangle r{};
        return box(r);
    }
    bool line(const std::string& text) { return demo_.wait_for_line(text, EVENT_MS); }
    // The demo's own viewable window of the class (other programs on the screen have theirs).
    unsigned long viewable_of_demo(const std::string& class_name) {
        // The class names of the input panel are not the demo's alone, so the owner's process id
        // decides which window is its own.
        const int pid = x_.pid_of(window_);
        for (unsigned long w : x_.windows_of_class(class_name)) {
            Display* d = XOpenDisplay(nullptr);
            XWindowAttributes a{};
            const bool viewable = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
            XCloseDisplay(d);
            if (viewable && x_.pid_of(w) == pid)
                return w;
        }
        return 0;
    }
    unsigned long mapped(const std::string& class_name) {
        unsigned long found = 0;
        // The assignment inside the condition keeps the window that ended the wait. After a
        // timeout the result is 0.
        wait_until([&] { return (found = viewable_of_demo(class_name)) != 0; }, EVENT_MS);
        return found;
    }
    bool unmapped(const std::string& class_name) {
        return wait_until([&] { return viewable_of_demo(class_name) == 0; }, EVENT_MS);
    }

    X11Session x_;
    ScreenTurn turn_;
    DemoProcesses demo_{"EditDemo"};
    // Built with the fixture and thus before SetUp starts the demo, as the mapping requires. The
    // last symbol is U+1F600: X writes a character without a named symbol as 0x01000000 plus its
    // code point.
    Keyboard keys_{XK_eacute, XK_Cyrillic_zhe, XK_EuroSign, 0x0101F600};
    unsigned long window_ = 0;
    std::future<int> run_;
};

TEST_F(EditDemo, TypedTextReachesTheEditAndPlaceholderAndClearFollow) {
    ASSERT_TRUE(keys_.ok()) << "no spare keycodes";
    // The placeholder's glyphs are not compared. It is enough that something other than the
    // background is drawn in the edit's area.
    EXPECT_TRUE(any_pixel_but(NAME_X, NAME_Y, NAME_X + NAME_EDIT_WIDTH, NAME_Y + NAME_HEIGHT, BACKGROUND))
        << "the placeholder";
    EXPECT_NE(pixel(CLEAR_X, CLEAR_Y), RED) << "no clear while empty";
    EXPECT_FALSE(has_box());

    x_.click(window_, NAME_X + 40, NAME_Y + 10);
    XRectangle r{};
    // The box appears some time after the click, and the poll leaves its geometry in r for the
    // checks that follow.
    ASSERT_TRUE(wait_until([&] { return box(r); }, EVENT_MS)) << "no child window";
    EXPECT_EQ(r.x, NAME_X);
    EXPECT_EQ(r.y, NAME_Y);
    EXPECT_EQ(r.width, NAME_EDIT_WIDTH);
    EXPECT_EQ(r.height, NAME_HEIGHT);
    // Column 320 is still inside the edit but well to the right of the short text, so the pixel
    // shows the box's background and no glyph.
    EXPECT_TRUE(wait_until([&] { return pixel(NAME_X + 300, NAME_Y + 20) == NAME_BOX; }, EVENT_MS))
        << "the box in its element's background";

    keys_.type(XK_h);
    keys_.type(XK_i);
    EXPECT_TRUE(line("text name hi"));
    EXPECT_TRUE(wait_until([&] { return pixel(CLEAR_X, CLEAR_Y) == RED; }, EVENT_MS)) << "clear shows";
    for (const KeySym sym : {KeySym{XK_eacute}, KeySym{XK_Cyrillic_zhe}, KeySym{XK_EuroSign}, KeySym{0x0101F600}})
        keys_.type_mapped(sym);
    // The record is UTF-8: the added bytes are the four mapped characters, of two, two, three and
    // four bytes.
    EXPECT_TRUE(line("text name hi\xC3\xA9\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80"));
    keys_.type(XK_BackSpace);
    // U+1F600 takes two UTF-16 units, and one Backspace must remove both. Half a pair would be
    // left otherwise.
    EXPECT_TRUE(line("text name hi\xC3\xA9\xD0\xB6\xE2\x82\xAC")) << "the pair goes as one";
    // Shift with Left selects the euro sign before the caret, and x then takes its place.
    keys_.hold(XK_Shift_L, true);
    keys_.type(XK_Left);
    keys_.hold(XK_Shift_L, false);
    keys_.type(XK_x);
    EXPECT_TRUE(line("text name hi\xC3\xA9\xD0\xB6x")) << "typing replaces the selection";
    // Two steps left put the caret between the é and the Cyrillic letter, so Delete removes the
    // letter after it and leaves "hi", é and x.
    keys_.type(XK_Left);
    keys_.type(XK_Left);
    keys_.type(XK_Delete);
    EXPECT_TRUE(line("text name hi\xC3\xA9x"));
    // Home moves the caret to the start, so the a lands in front of the text instead of at its
    // end.
    keys_.type(XK_Home);
    keys_.type(XK_a);
    EXPECT_TRUE(line("text name ahi\xC3\xA9x"));

    x_.click(window_, CLEAR_X, CLEAR_Y);
    // The line ends in a space with nothing after it, which is how an empty text is written down.
    EXPECT_TRUE(line("text name "));
    EXPECT_TRUE(wait_until([&] { return pixel(CLEAR_X, CLEAR_Y) != RED; }, EVENT_MS)) << "clear hides";
    EXPECT_TRUE(has_box()) << "clear keeps the box";

    x_.click(window_, DONE_X, DONE_Y);
    EXPECT_TRUE(wait_until([&] { return !has_box(); }, EVENT_MS)) << "btnDone closes the box";
    // Once the box is gone the same place shows the form again, not the box's color left behind.
    EXPECT_TRUE(wait_until([&] { return pixel(NAME_X + 300, NAME_Y + 20) == BACKGROUND; }, EVENT_MS));
}

TEST_F(EditDemo, ThePanelTypesAndClosingWithItUpRaisesItForTheNextEdit) {
    x_.click(window_, NOTES_X, NOTES_Y);
    ASSERT_TRUE(wait_until([&] { return has_box(); }, EVENT_MS));
    // The button comes first and the panel only after a click on it, so each is waited for before
    // it is used.
    const unsigned long button = mapped("SipButton");
    ASSERT_NE(button, 0u) << "the box asks for the panel's button";
    x_.click(button, 5, 5);
    const unsigned long panel = mapped("SipPanel");
    ASSERT_NE(panel, 0u);
    // Mapped is not yet drawn: a key pressed before the panel's first paint can be missed.
    ASSERT_TRUE(wait_until(
        [&] {
            int width = 0, height = 0;
            return drawn(x_.read_pixels(panel, width, height));
        },
        EVENT_MS));
    // The panel's keys: five rows of 192 / 5 pixels, ten units of 48 pixels a row.
    x_.click(panel, 5 * 48 + 5, 2 * 192 / 5 + 5);  // h
    EXPECT_TRUE(line("text notes h"));
    // x = 7 * 48 + 5 = 341 lies in the eighth unit. y = 192 / 5 + 5 = 43 lies in the second row,
    // which begins at 38. The extra 5 keeps a click off the edge between two keys.
    x_.click(panel, 7 * 48 + 5, 192 / 5 + 5);  // i
    EXPECT_TRUE(line("text notes hi"));
    x_.click(panel, 9 * 48 + 5, 2 * 192 / 5 + 5);  // Backspace
    // "text notes h" was already written after the first key, so finding it anywhere would prove
    // nothing. Only as the last line does it show that Backspace worked.
    EXPECT_TRUE(wait_until([&] { return demo_.lines().back() == "text notes h"; }, EVENT_MS));

    // The box is closed while the panel is up, and that is the state the next start has to
    // remember.
    x_.click(window_, DONE_X, DONE_Y);
    EXPECT_TRUE(wait_until([&] { return !has_box(); }, EVENT_MS));
    EXPECT_TRUE(unmapped("SipPanel")) << "closing the box lowers the panel";
    stop();

    // A new process with a new window, so what it knows of the panel cannot come from the first
    // one's memory.
    start();
    x_.click(window_, NOTES_X, NOTES_Y);
    ASSERT_TRUE(wait_until([&] { return has_box(); }, EVENT_MS));
    // This time the panel's button is not clicked, so tapping the edit alone must have raised the
    // panel.
    EXPECT_NE(mapped("SipPanel"), 0u) << "the remembered panel comes up with the next box";
}

}  // namespace
