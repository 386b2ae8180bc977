// The rich text: runs from the skin, texts cut into pieces along wrapped lines or words, the
// placement of pieces and children, growing measures, and relayouts and reloads in place. Texts
// are in the fixed test face at 20 pixels a line, 10 a code unit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/elements/rich_text_element.h"
#include "platform/gdi/gdi.h"
#include "tests/elements/gallery_fixture.h"

namespace {

constexpr int LINE_H = 20;

FontHandle test_face() { return make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1)); }

struct Rich {
    explicit Rich(HAlign h = HAlign::LEFT, bool wrapping = true) {
        element.font = test_face();
        element.halign = h;
        element.valign = VAlign::TOP;
        element.wrap = wrapping;
    }
    Element* add_box(int w, int h, AnchorMode anchor = AnchorMode::MIN_SIDE) {
        auto* box = new Element();
        box->design_size = {w, h};
        box->anchor_y = anchor;
        element.insert_child(std::unique_ptr<Element>(box), element.children.size(), nullptr, SkinNode{}, u"node");
        return box;
    }
    // Lays the element out as the layout does: horizontal, vertical measure, vertical placement.
    void lay(int at_y, int w, int h) {
        element.set_horizontal(0, w);
        element.measured_vertical();
        element.set_vertical(at_y, h);
    }
    // The pieces' texts, in child order.
    std::vector<std::u16string> pieces() const {
        std::vector<std::u16string> texts;
        for (const std::unique_ptr<Element>& child : element.children)
            if (const auto* text = dynamic_cast<const TextElement*>(child.get()))
                texts.push_back(text->text);
        return texts;
    }
    const Element& piece(std::size_t i) const { return *element.runs.back().pieces.at(i); }

    RichTextElement element;
};

TEST(RichText, WordsSplitAfterTheirBreakCharacter) {
    const std::u16string text = u"ab cd\u200Bef ";
    EXPECT_EQ(split_words(text, 0, 9), (std::vector<TextLine>{{0, 3}, {3, 3}, {6, 3}, {9, 0}}));
    EXPECT_EQ(split_words(text, 3, 4), (std::vector<TextLine>{{3, 3}, {6, 1}}));
    EXPECT_EQ(split_words(text, 2, 0), (std::vector<TextLine>{{2, 0}}));
}

TEST(RichText, LinesCarryOnFromRunToRun) {
    struct Case {
        const char* name;
        int box_width;
        std::u16string text;
        std::vector<std::u16string> pieces;
        std::vector<Point> places;  // of the pieces
    };
    const Case cases[] = {
        {"the first word fits after the child", 50, u"AAAA BBBB", {u"AAAA", u"BBBB"}, {{50, 0}, {0, LINE_H}}},
        {"the first word starts the next line", 80, u"AAAA BB", {u"", u"AAAA BB"}, {{80, 0}, {0, LINE_H}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rich rich;
        rich.add_box(c.box_width, LINE_H);
        rich.element.add_text_run(c.text, rich.element.font, {255, 255, 255, 255});
        rich.lay(0, 100, 100);
        EXPECT_EQ(rich.pieces(), c.pieces);
        ASSERT_EQ(rich.element.lines.size(), 2u);
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(rich.piece(i).x, c.places[i].x) << i;
            EXPECT_EQ(rich.piece(i).y, c.places[i].y) << i;
        }
    }
}

TEST(RichText, WithoutWrapEverythingStaysOnOneLine) {
    Rich rich(HAlign::LEFT, false);
    rich.element.add_text_run(u"AB\nCD", rich.element.font, {0, 0, 0, 255});
    rich.add_box(30, 10);
    rich.lay(0, 30, 40);
    EXPECT_EQ(rich.element.runs.front().text, u"AB CD");
    EXPECT_EQ(rich.element.lines.size(), 1u);
    EXPECT_EQ(rich.element.children.back()->x, 50);  // past the element's width
}

TEST(RichText, JustifiedLinesSpreadTheFreeWidthOverTheirGaps) {
    // "AA BB CC" takes 80 of 110 pixels: left aligned its words would start at 0, 30 and 60.
    // The last line is not spread.
    Rich rich(HAlign::JUSTIFY);
    rich.element.set_text(u"AA BB CC DDDD");
    rich.lay(0, 110, 100);
    EXPECT_EQ(rich.pieces(), (std::vector<std::u16string>{u"AA ", u"BB ", u"CC", u"DDDD"}));
    std::vector<int> xs;
    for (const std::unique_ptr<Element>& child : rich.element.children)
        xs.push_back(child->x);
    EXPECT_EQ(xs, (std::vector<int>{0, 45, 90, 0}));
}

TEST(RichText, ChildrenTakeTheirPlaceInTheLine) {
    const struct {
        const char* name;
        AnchorMode anchor;
        int y;
        int height;
    } cases[] = {
        {"centred", AnchorMode::CENTER, 5, 10},
        {"at the bottom", AnchorMode::MAX_SIDE, 10, 10},
        {"the whole line", AnchorMode::BOTH_SIDE, 0, LINE_H},
        {"at the top", AnchorMode::MIN_SIDE, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rich rich;
        rich.element.add_text_run(u"AB", rich.element.font, {0, 0, 0, 255});
        Element* box = rich.add_box(10, 10, c.anchor);
        rich.lay(0, 100, 100);
        EXPECT_EQ(box->x, 20);
        EXPECT_EQ(box->y, c.y);
        EXPECT_EQ(box->height, c.height);
    }
}

TEST(RichText, InvisibleChildrenTakeNoRoomButKeepTheirPlace) {
    Rich rich;
    rich.add_box(30, 10);
    Element* hidden = rich.add_box(30, 10);
    Element* last = rich.add_box(30, 10);
    hidden->set_visible(false);
    rich.lay(0, 100, 100);
    EXPECT_EQ(last->x, 30);
    EXPECT_EQ(rich.element.children[1].get(), hidden);
    EXPECT_EQ(rich.element.lines.front().width, 60);
}

TEST(RichText, GrowingMeasuresFollowTheContent) {
    for (const bool grows : {true, false}) {
        SCOPED_TRACE(grows ? "grow" : "fixed");
        Rich rich;
        rich.element.grow = grows;
        rich.element.design_size = {20, 10};
        rich.element.add_text_run(u"AAAA BBBB", rich.element.font, {0, 0, 0, 255});
        rich.add_box(30, 10);
        rich.element.set_horizontal(0, 50);
        EXPECT_EQ(rich.element.measured_horizontal().preferred, grows ? 120 : 20);
        // "AAAA", "BBBB", and the child on a line of its own.
        EXPECT_EQ(rich.element.measured_vertical().preferred, grows ? 2 * LINE_H + 10 : 10);
    }
}

TEST(RichText, SetTextReplacesTheTextAndKeepsTheChildren) {
    Rich rich;
    Element* box = rich.add_box(30, 10);
    rich.element.set_text(u"AB");
    rich.lay(0, 100, 100);
    ASSERT_EQ(rich.element.children.size(), 2u);
    rich.element.set_text(u"XYZ");
    ASSERT_EQ(rich.element.children.size(), 1u);
    EXPECT_EQ(rich.element.children[0].get(), box);
    rich.lay(0, 100, 100);
    EXPECT_EQ(rich.pieces(), std::vector<std::u16string>{u"XYZ"});
    // A relayout at the same width makes and deletes nothing.
    const Element* piece = &rich.piece(0);
    rich.element.invalidate_layout();
    rich.lay(0, 100, 100);
    EXPECT_EQ(&rich.piece(0), piece);
}

TEST(RichText, LinesThatMoveBelowTheBottomLeaveTheElement) {
    // One word a piece; two lines of four words, then four lines of one at half the width. The
    // element lies well below the form's top.
    Rich rich(HAlign::JUSTIFY);
    rich.element.set_text(u"AAAA BBBB CCCC DDDD");
    rich.lay(400, 100, 2 * LINE_H);
    EXPECT_EQ(rich.piece(3).y, 400 + LINE_H);
    rich.lay(400, 50, 2 * LINE_H);
    EXPECT_EQ(rich.element.lines.size(), 4u);
    EXPECT_EQ(rich.piece(3).y, 400 + 3 * LINE_H);  // placed below the bottom, clipped away
}

class RichTextSkin : public GalleryFixture {};

TEST_F(RichTextSkin, TheSkinsChildrenComeFirstAndReloadsStartAfresh) {
    properties.texts[u"TITLE"] = u"Test title";
    RichTextElement rich;
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(rich.reload(properties, u"RichText"));
        ASSERT_EQ(rich.runs.size(), 3u);
        EXPECT_EQ(rich.runs[0].kind, TextRun::ELEMENT);
        EXPECT_EQ(rich.runs[0].pieces, std::vector<Element*>{rich.find_child(u"first")});
        EXPECT_EQ(rich.runs[1].pieces, std::vector<Element*>{rich.find_child(u"second")});
        EXPECT_EQ(rich.runs[2].kind, TextRun::TEXT);
        EXPECT_EQ(rich.runs[2].text, u"Test title");
        EXPECT_EQ(rich.halign, HAlign::CENTER);
        EXPECT_EQ(rich.valign, VAlign::VCENTER);
        rich.set_horizontal(0, 200);
        rich.measured_vertical();
        rich.set_vertical(0, 100);
        rich.paint(surface, {0, 0});
        EXPECT_EQ(rich.children.size(), 3u);
    }
}

}  // namespace
