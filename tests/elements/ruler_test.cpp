// The alphabet ruler over the test skin's "Ruler" form: cells sampled to the strip's height and
// the letter under the stylus reported to the owner.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "framework/elements/alphabet_ruler.h"
#include "framework/elements/button_element.h"
#include "framework/elements/table_element.h"
#include "framework/elements/text_element.h"
#include "tests/elements/gallery_fixture.h"

namespace {

// Turns each report into a line such as "20 U held" or "25 Z released", so a whole gesture can be
// compared as a list. The cast from void* is unchecked, so this listener may be given only to a
// ruler. Letters are narrowed to char, which suits plain ASCII letters like those of alphabet().
class ReportRecorder : public SignalListener {
public:
    void on_signal(void*, void* report) override {
        const auto& r = *static_cast<const RulerReport*>(report);
        std::string line = std::to_string(r.index) + " ";
        line.append(r.letter.begin(), r.letter.end());
        line += r.held ? " held" : " released";
        if (r.cancelled)
            line += " cancelled";
        log.push_back(line);
    }
    std::vector<std::string> log;
};

// Counts up from 'A', so n above 26 would run past 'Z' into other characters.
std::vector<std::u16string> alphabet(int n = 26) {
    std::vector<std::u16string> letters;
    for (int i = 0; i < n; ++i)
        letters.push_back(std::u16string(1, static_cast<char16_t>(u'A' + i)));
    return letters;
}

// The strip's button lies from x 440 to 480 and y 90 to 370; its table from y 100 to 360.
constexpr int STRIP_X = 460;

class RulerTest : public GalleryFixture {
protected:
    void bind_ruler() {
        show(u"Ruler");
        ruler.bind(form, properties);
    }
    // Joins the cells in order, so one string checks their number, letters and sequence.
    std::u16string cell_texts() const {
        std::u16string texts;
        for (const TextElement* cell : ruler.cells)
            texts += cell->text;
        return texts;
    }
    // Goes through the form, so the strip has to be hit by position as with a real stylus.
    void pointer(int y, bool down) {
        PointerEvent e{STRIP_X, y, 0, down, false};
        form.mouse_button(e);
    }
    // A move with the stylus still down; y may lie outside the strip.
    void drag(int y) {
        PointerEvent e{STRIP_X, y, 0, true, false};
        form.mouse_move(e);
    }

    // Declared before the ruler that points to it, so it is destroyed after it.
    ReportRecorder owner;
    AlphabetRuler ruler{&owner, u"AlphabetRulerText"};
};

TEST_F(RulerTest, CellsSampleTheLettersToTheStripsHeight) {
    bind_ruler();
    EXPECT_EQ(ruler.cell_height, 20);
    ruler.set_letters(alphabet());
    // The table is 260 high, which gives 260 / 20 = 13 cells. Cell i shows letter i * 26 / 13,
    // that is every second one.
    EXPECT_EQ(cell_texts(), u"ACEGIKMOQSUWY");  // room for 13 of 26
    EXPECT_EQ(ruler.table->children.size(), 13u);

    // 99 pixels of room give 4 cells.
    ruler.strip_button->set_vertical(90, 99 + 20);
    // Letters 0, 6, 13 and 19 come from i * 26 / 4 rounded down. The resize alone rebuilt the
    // cells, as set_letters is not called again.
    EXPECT_EQ(cell_texts(), u"AGNT");
    EXPECT_EQ(ruler.table->children.size(), 4u);

    // Fewer letters than room: every letter, the other cells destroyed.
    ruler.strip_button->set_vertical(90, 280);
    ruler.set_letters(alphabet(3));
    EXPECT_EQ(cell_texts(), u"ABC");
    EXPECT_EQ(ruler.table->children.size(), 3u);
}

TEST_F(RulerTest, TheLetterUnderTheStylusGoesToTheOwner) {
    bind_ruler();
    ruler.set_letters(alphabet());
    layout();
    struct Case {
        int press;
        int drag;  // 0: none
        std::vector<std::string> expected;
    };
    // The index follows (y - 100) * 26 / 260: y 205 gives 10, K, and y 359 gives 25, Z, although Z
    // has no cell of its own. Positions above or below the table are held to the first or last
    // letter.
    const Case cases[] = {
        {100, 0, {"0 A held", "0 A held", "0 A released"}},
        {205, 0, {"10 K held", "10 K held", "10 K released"}},
        {359, 0, {"25 Z held", "25 Z held", "25 Z released"}},
        {90, 0, {"0 A held", "0 A held", "0 A released"}},  // on the button's border, above the table
        {300, 400, {"20 U held", "20 U held", "25 Z held", "25 Z released"}},
        {300, 20, {"20 U held", "20 U held", "0 A held", "0 A released"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        owner.log.clear();
        pointer(c.press, true);
        // After a drag the stylus is lifted where the drag ended, so the release must name that
        // letter and not the pressed one.
        const int end = c.drag != 0 ? c.drag : c.press;
        if (c.drag != 0)
            drag(c.drag);
        pointer(end, false);
        EXPECT_EQ(owner.log, c.expected);
    }
}

TEST_F(RulerTest, LettersBuiltFromSortedNamesOccurOncePerRun) {
    std::vector<std::u16string> letters;
    // Only the last letter is compared, so the names must come sorted without regard to case:
    // "alice" and "Anna" give one A. toupper is given ASCII characters here, which keeps its
    // argument in range.
    for (const std::u16string name : {u"alice", u"Anna", u"bob"})
        push_unique_last(letters, std::u16string(1, static_cast<char16_t>(std::toupper(name[0]))));
    EXPECT_EQ(letters, (std::vector<std::u16string>{u"A", u"B"}));
}

TEST_F(RulerTest, WithoutCellsOrBindingNothingIsShownOrReported) {
    // Letters set before the first bind are kept, and nothing is built yet.
    ruler.set_letters(alphabet());
    EXPECT_TRUE(ruler.cells.empty());
    // A skin without the cell node: no cells, no reports.
    AlphabetRuler bare(&owner, u"NoSuchCell");
    // The fixture's own ruler is never bound in this test, so any report could come only from the
    // bare one.
    show(u"Ruler");
    bare.bind(form, properties);
    bare.set_letters(alphabet());
    EXPECT_TRUE(bare.cells.empty());
    EXPECT_TRUE(bare.table->children.empty());
    pointer(205, true);
    pointer(205, false);
    EXPECT_TRUE(owner.log.empty());
}

TEST_F(RulerTest, AFormWithoutTheStripOrItsTableIsReported) {
    const struct {
        const char16_t* form;
        const char16_t* missing;
    } cases[] = {{u"RulerNoTable", u"ruler_table"}, {u"FormTest", u"ruler_button"}};
    for (const auto& c : cases) {
        show(c.form);
        try {
            ruler.bind(form, properties);
            ADD_FAILURE() << "no exception";
        } catch (const tavrin::NodeNotFound& e) {
            // In both cases the form is named as the parent, also when it is the table that is
            // missing.
            EXPECT_EQ(e.parent_id, c.form);
            EXPECT_EQ(e.child_id, c.missing);
        }
    }
}

}  // namespace
