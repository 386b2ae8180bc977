// The native "Edit" control headless, through its messages: rows, caret steps over pairs and
// line breaks, selections, typing and its change notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "platform/window/edit_text.h"

namespace {

// 10 pixels a code unit.
void ten_each(std::u16string_view text, std::vector<int>& extents) {
    // The extents are running totals, as layout_rows expects them: entry i is the width of the
    // first i + 1 units, so "abc" gives 10, 20, 30.
    extents.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        extents[i] = static_cast<int>(10 * (i + 1));
}

// Turns the row ranges back into text. A range ends before its line break, so "a\r\nb" is shown as
// "a|" and "b".
std::vector<std::u16string> shown_rows(std::u16string_view text, bool multiline, int width) {
    std::vector<std::u16string> out;
    for (const wm::EditRow& r : wm::layout_rows(text, multiline, width, ten_each))
        out.emplace_back(std::u16string(text.substr(r.start, r.end - r.start)) + (r.hard_break ? u"|" : u""));
    return out;
}

TEST(EditRows, LinesBreakAtLineFeedsAndWrapAtTheWidthKeepingPairsWhole) {
    struct Case {
        const char16_t* text;
        bool multiline;
        int width;
        std::vector<std::u16string> rows;  // "|" marks a row that ends in a line break
    };
    // A row breaks after the last space that lets its words fit, and that space may hang over: "ab
    // cd " is 60 wide in a box of 50. A word that is too long breaks between characters. A row
    // holds at least one character, however narrow the box, or the layout could not go on. Empty
    // text still has one row, as does the end after a final line break.
    const Case cases[] = {
        {u"ab cd ef", false, 30, {u"ab cd ef"}},
        {u"ab cd ef", true, 50, {u"ab cd ", u"ef"}},
        {u"ab cd ef", true, 40, {u"ab ", u"cd ", u"ef"}},
        {u"abcdefgh", true, 30, {u"abc", u"def", u"gh"}},
        {u"a\r\nb\nc", true, 100, {u"a|", u"b|", u"c"}},
        {u"", true, 100, {u""}},
        {u"ab\r\n", true, 100, {u"ab|", u""}},
        {u"ab\U0001F600c", true, 30, {u"ab", u"\U0001F600c"}},
        {u"abc", true, 5, {u"a", u"b", u"c"}},
        {u"\U0001F600", true, 5, {u"\U0001F600"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown_rows(c.text, c.multiline, c.width), c.rows) << std::u16string(c.text).size();
}

TEST(EditRows, CaretPositionsStepOverPairsAndLineBreaksAsOne) {
    // The pair takes offsets 1 and 2, CR LF takes 3 and 4, b is at 5 and the end is 6. Offsets 2
    // and 4 are therefore no caret places.
    const std::u16string text = u"a\U0001F600\r\nb";  // a, pair, CR LF, b
    EXPECT_EQ(wm::next_position(text, 0), 1u);
    EXPECT_EQ(wm::next_position(text, 1), 3u);
    EXPECT_EQ(wm::next_position(text, 3), 5u);
    EXPECT_EQ(wm::next_position(text, 6), 6u);
    EXPECT_EQ(wm::previous_position(text, 5), 3u);
    EXPECT_EQ(wm::previous_position(text, 3), 1u);
    EXPECT_EQ(wm::previous_position(text, 0), 0u);
    // An offset inside a pair or a line break goes back to its start, and one past the end goes to
    // the end.
    EXPECT_EQ(wm::snap_position(text, 2), 1u);
    EXPECT_EQ(wm::snap_position(text, 4), 3u);
    EXPECT_EQ(wm::snap_position(text, 99), 6u);
    // Lone halves are characters of their own.
    const std::u16string lone = u"\xD800x\xDC00";
    EXPECT_EQ(wm::next_position(lone, 0), 1u);
    EXPECT_EQ(wm::previous_position(lone, 3), 2u);
}

// Every EN_CHANGE with the text the box held when it came.
std::vector<std::u16string>& changes() {
    // Kept outside the fixture because parent_proc is a plain function with no way to reach the
    // test object.
    static std::vector<std::u16string> seen;
    return seen;
}

std::u16string text_of(HWND box) {
    // One unit more than the length, because GetWindowTextW also writes a terminator. It returns
    // the count without it, and the second resize cuts the text to that.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(box) + 1), u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
    return text;
}

LRESULT parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // A control's notice carries its code in the high word of wParam and its window in lParam. The
    // text is read inside the notice, so it shows that the box changes before it tells its parent.
    if (message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE)
        changes().push_back(text_of(static_cast<HWND>(lparam)));
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// One step sent to the box: a message, or text typed as WM_CHAR units.
struct Step {
    UINT message;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    // When set, the units of this text are sent one by one and wparam and lparam are not used.
    const char16_t* typed = nullptr;
};

Step chars(const char16_t* text) { return Step{WM_CHAR, 0, 0, text}; }
Step down(WPARAM vk) { return Step{WM_KEYDOWN, vk, 1}; }
// Bits 30 and 31 mark a key that was down and is now let go.
Step up(WPARAM vk) { return Step{WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u)}; }
// A -1 passes through the casts as an all-ones value, which the control treats specially at either
// end.
Step select(int start, int end) { return Step{EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end)}; }

// Gives each test a parent window whose procedure records the change notices of the boxes made in
// it.
class EditControl : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = parent_proc;
        wc.lpszClassName = u"EditParent";
        RegisterClassW(&wc);
        parent_ = CreateWindowExW(0, u"EditParent", u"parent", WS_VISIBLE, 0, 0, 480, 640, 0, 0, 0, nullptr);
        ASSERT_NE(parent_, 0u);
        // The list outlives a test, so what an earlier one left has to go.
        changes().clear();
    }
    void TearDown() override {
        // The window goes before its class, since a class with a window left cannot be
        // unregistered. Boxes still open go with their parent.
        DestroyWindow(parent_);
        UnregisterClassW(u"EditParent", 0);
    }
    HWND make_box(bool multiline, const std::u16string& text, int width = 400, int height = 200) {
        const DWORD style =
            multiline ? WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL : WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        HWND box = CreateWindowExW(0, u"Edit", nullptr, style, 10, 10, width, height, parent_, 0, 0, nullptr);
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SetFocus(box);
        // Setting the text sends a notice of its own, which must not count among those of the
        // test.
        changes().clear();
        return box;
    }
    static void run(HWND box, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            if (!s.typed) {
                SendMessageW(box, s.message, s.wparam, s.lparam);
                continue;
            }
            // One message for each 16-bit unit, so a character outside the basic plane arrives as
            // two, and the box has to join them.
            for (const char16_t* c = s.typed; *c; ++c)
                SendMessageW(box, WM_CHAR, *c, 1);
        }
    }
    static std::pair<DWORD, DWORD> selection(HWND box) {
        DWORD start = 0, end = 0;
        // The two ends come back through the pointers in full. The message's result packs them
        // into 16 bits each.
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    HWND parent_ = 0;
};

// The box follows Shift through its key messages, so a selecting sequence sends VK_SHIFT down, the
// moves, and VK_SHIFT up again.
TEST_F(EditControl, MessageSequencesGiveTheirTextAndSelection) {
    struct Case {
        const char* name;
        bool multiline;
        const char16_t* text;
        // The steps run in order on one box. With "abcdef" and 1 to 3 selected, the first
        // backspace leaves "adef" with the caret at 1, the second leaves "def" at 0, and the third
        // finds nothing to take.
        std::vector<Step> steps;
        const char16_t* result;
        // Start and end in 16-bit units, so a pair or a CR LF counts as 2. Equal values mean a
        // bare caret.
        std::pair<DWORD, DWORD> selection;
    };
    // In "ab\r\ncd" the caret goes from 4 to 2 and back over the whole break, and one backspace
    // removes both units. In "abc\r\ndef" the rows start at 0 and 5, so Up from 8 lands on 3. A
    // low half without a high one before it is dropped, and so is a high half that no low half
    // follows: just "ab" is left.
    const Case cases[] = {
        {"typing goes in at the caret",
         false,
         u"",
         {chars(u"abc"), down(VK_LEFT), down(VK_LEFT), chars(u"X")},
         u"aXbc",
         {2, 2}},
        {"Shift extends, typing replaces",
         false,
         u"hello",
         {down(VK_HOME), down(VK_SHIFT), down(VK_RIGHT), down(VK_RIGHT), up(VK_SHIFT), chars(u"J")},
         u"Jllo",
         {1, 1}},
        {"Shift+End from the middle",
         false,
         u"hello",
         {select(2, 2), down(VK_SHIFT), down(VK_END), up(VK_SHIFT)},
         u"hello",
         {2, 5}},
        {"an arrow without Shift drops the selection",
         false,
         u"hello",
         {select(1, 4), down(VK_RIGHT)},
         u"hello",
         {5, 5}},
        {"Backspace takes the selection, then one character",
         false,
         u"abcdef",
         {select(1, 3), chars(u"\b"), chars(u"\b"), chars(u"\b")},
         u"def",
         {0, 0}},
        {"Delete takes the character after", false, u"abc", {select(0, 0), down(VK_DELETE)}, u"bc", {0, 0}},
        {"Delete at the end does nothing", false, u"abc", {select(3, 3), down(VK_DELETE)}, u"abc", {3, 3}},
        {"a pair moves as one",
         false,
         u"a\U0001F600b",
         {down(VK_END), down(VK_LEFT), down(VK_LEFT)},
         u"a\U0001F600b",
         {1, 1}},
        {"Delete takes a whole pair", false, u"a\U0001F600b", {select(1, 1), down(VK_DELETE)}, u"ab", {1, 1}},
        {"Backspace takes a whole pair", false, u"a\U0001F600b", {select(3, 3), chars(u"\b")}, u"ab", {1, 1}},
        {"a selection inside a pair snaps before it", false, u"a\U0001F600b", {select(2, 2)}, u"a\U0001F600b", {1, 1}},
        {"wild selections stay in the text", false, u"abc", {select(100, 200)}, u"abc", {3, 3}},
        {"-1 as the end selects to the end", false, u"abc", {select(0, -1)}, u"abc", {0, 3}},
        {"-1 as the start takes the selection away", false, u"abc", {select(0, 2), select(-1, 0)}, u"abc", {0, 0}},
        {"a pair typed as two characters", false, u"", {chars(u"x\U0001F600y")}, u"x\U0001F600y", {4, 4}},
        {"lone halves are never typed",
         false,
         u"",
         {chars(u"\xDC00"
                u"a"
                u"\xD800"
                u"b")},
         u"ab",
         {2, 2}},
        {"control characters type nothing", false, u"", {chars(u"\x01\x1B\t")}, u"", {0, 0}},
        {"Enter breaks no line in one line", false, u"ab", {down(VK_END), chars(u"\r")}, u"ab", {2, 2}},
        {"Enter gives CR LF in several", true, u"ab", {down(VK_END), chars(u"\rc")}, u"ab\r\nc", {5, 5}},
        {"a line break moves and goes as one",
         true,
         u"ab\r\ncd",
         {select(4, 4), down(VK_LEFT), down(VK_RIGHT), chars(u"\b")},
         u"abcd",
         {2, 2}},
        {"Up and Down go to the row above and below",
         true,
         u"abc\r\ndef",
         {select(8, 8), down(VK_UP), down(VK_SHIFT), down(VK_DOWN), up(VK_SHIFT)},
         u"abc\r\ndef",
         {3, 8}},
        {"Up on the first row goes to the start",
         true,
         u"abc\r\ndef",
         {select(2, 2), down(VK_UP)},
         u"abc\r\ndef",
         {0, 0}},
        {"Up and Down are no keys of one line",
         false,
         u"abc",
         {select(2, 2), down(VK_UP), down(VK_DOWN)},
         u"abc",
         {2, 2}},
        {"Home and End keep to the row", true, u"abc\r\ndef", {select(6, 6), down(VK_HOME)}, u"abc\r\ndef", {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each row, so neither the caret nor a held Shift carries over. The caret
        // starts at 0.
        HWND box = make_box(c.multiline, c.text);
        run(box, c.steps);
        EXPECT_EQ(text_of(box), c.result);
        EXPECT_EQ(selection(box), c.selection);
        DestroyWindow(box);
    }
}

TEST_F(EditControl, EveryChangeIsNoticedOnceWithTheNewTextAndMovesAreNot) {
    HWND box = make_box(true, u"");
    // Typing "ab" gives two notices and the moves give none. Enter replaces the selection in one
    // change, not a removal and an insertion. After z the caret is at the end, so Delete does
    // nothing. The first backspace takes z, the second takes the whole line break, and the last
    // two find an empty box: six notices in all.
    run(box, {chars(u"ab"), down(VK_LEFT), down(VK_HOME), down(VK_END), select(0, 2), chars(u"\rz"), down(VK_DELETE),
              chars(u"\b\b\b\b")});
    EXPECT_EQ(changes(), (std::vector<std::u16string>{u"a", u"ab", u"\r\n", u"\r\nz", u"\r\n", u""}));
    // A text set from outside is noticed like a typed one, and it puts the caret back at the
    // start.
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"set"));
    EXPECT_EQ(changes().back(), u"set");
    EXPECT_EQ(selection(box), (std::pair<DWORD, DWORD>{0, 0}));
}

TEST_F(EditControl, APressPlacesTheCaretAndADragSelects) {
    HWND box = make_box(false, u"abcdef");
    // Where "abc" ends in the box's font (the default one), 3 pixels in from its frame.
    const HDC dc = CreateCompatibleDC(0);
    // Running totals again: extents[2] is the width of "abc" and extents[5] that of the whole
    // text.
    int extents[6]{};
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointW(dc, u"abcdef", 6, -1, &fit, extents, &size);
    DeleteDC(dc);
    // The y of 5 lies within the one row, so x alone decides the position.
    const auto at = [](int x) { return MAKELPARAM(static_cast<WORD>(x), 5); };
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at(3 + extents[2]));
    EXPECT_EQ(selection(box), (std::pair<DWORD, DWORD>{3, 3}));
    EXPECT_EQ(GetFocus(), box);
    // 50 pixels past the last character: the selection stops at the end of the text, and its start
    // stays at 3, where the press was.
    SendMessageW(box, WM_MOUSEMOVE, MK_LBUTTON, at(3 + extents[5] + 50));
    SendMessageW(box, WM_LBUTTONUP, 0, at(3 + extents[5] + 50));
    EXPECT_EQ(selection(box), (std::pair<DWORD, DWORD>{3, 6}));
    // A move without the button pressed selects nothing more.
    SendMessageW(box, WM_MOUSEMOVE, 0, at(0));
    EXPECT_EQ(selection(box), (std::pair<DWORD, DWORD>{3, 6}));
    // The typed character replaces units 3 to 6, which shows that the dragged selection is what
    // editing works on.
    run(box, {chars(u"Z")});
    EXPECT_EQ(text_of(box), u"abcZ");
}

}  // namespace
