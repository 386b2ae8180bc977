// The text element's keywords, cache and measures, and the small drawing elements, with the
// fixed test face (15 points: 20 pixels a line, 10 a code unit).
#include "framework/elements/text_element.h"

#include <gtest/gtest.h>

#include "framework/elements/color_element.h"
#include "framework/elements/image_element.h"
#include "framework/graphics/render_surface.h"
#include "platform/gdi/gdi.h"
#include "tests/support/temp_device.h"

namespace {

// Drives text, color and image elements directly and reads back their public state. The text cases
// share a fixture that hangs one text element under a plain parent. Its place() lays the pair out
// and clears both dirty flags, so a later check sees only what the calls after it marked. Setters
// are judged by three effects: a repaint mark on the parent, a pending layout, and whether the
// cached width and lines survive.
TEST(TextKeywords, OnlyTheWholeUpperCaseWordsParse) {
    struct Case {
        std::u16string_view word;
        int halign;  // -1: not a horizontal keyword
        int valign;  // -1: not a vertical keyword
    };
    const Case cases[] = {
        {u"LEFT", 0, -1}, {u"CENTER", 1, -1},  {u"RIGHT", 2, -1},  {u"JUSTIFY", 3, -1},
        {u"TOP", -1, 0},  {u"VCENTER", -1, 1}, {u"BOTTOM", -1, 2}, {u"left", -1, -1},
        {u"", -1, -1},    {u"LEFT ", -1, -1},  {u"CENTE", -1, -1}, {u"top", -1, -1},
    };
    for (const Case& c : cases) {
        // Both outputs start at the last keyword's value, 2, so a failed parse that wrote 0 or -1
        // would show.
        HAlign h = HAlign::RIGHT;
        VAlign v = VAlign::BOTTOM;
        EXPECT_EQ(parse_halign(c.word, h), c.halign >= 0);
        EXPECT_EQ(static_cast<int>(h), c.halign >= 0 ? c.halign : 2) << "untouched when it does not parse";
        EXPECT_EQ(parse_valign(c.word, v), c.valign >= 0);
        EXPECT_EQ(static_cast<int>(v), c.valign >= 0 ? c.valign : 2);
    }
}

class TextFixture : public testing::Test {
protected:
    TextFixture() {
        parent.insert_child(std::unique_ptr<Element>(text), 0, nullptr, {}, u"text");
        text->font = make_font(FontDesc(GDI_TEST_FIXED_FACE, 15, 1));
        place(100, 50);
    }
    void place(int width, int height) {
        parent.set_horizontal(0, width);
        parent.set_vertical(0, height);
        parent.dirty = text->dirty = false;
    }

    // Declared first, so it is built before the elements and destroyed after them.
    TempDevice device;
    Element parent;
    TextElement* text = new TextElement();  // owned by parent
};

TEST_F(TextFixture, TheSameTextOrColorChangesNothing) {
    text->set_text(u"abc");
    // Fills the cache: 3 units of 10 pixels make text_width 30.
    text->layout_lines();
    // Clears the mark left by the first set_text, or the check after the second would prove
    // nothing.
    place(100, 50);
    text->set_text(u"abc");
    EXPECT_EQ(text->text_width, 30);
    EXPECT_FALSE(parent.dirty);
    text->set_color(Rgba{0, 0, 0, 255});
    EXPECT_FALSE(parent.dirty);
    text->set_color(Rgba{0, 0, 0, 0});
    EXPECT_TRUE(parent.dirty) << "alpha counts in the comparison";
    EXPECT_EQ(text->text_width, 30) << "a color leaves the cache";
    EXPECT_FALSE(parent.is_layout_pending());
    text->set_font(text->font);
    EXPECT_EQ(text->text_width, 30);
    text->set_text(u"abcd");
    // -1 stands for a width not measured yet; the lines go with it.
    EXPECT_EQ(text->text_width, -1);
    EXPECT_TRUE(text->lines.empty());
    EXPECT_FALSE(parent.is_layout_pending()) << "without grow only a repaint";
}

TEST_F(TextFixture, GrowTakesTheTextIntoTheMeasures) {
    text->set_text(u"a long caption");  // 14 units: 140 pixels
    EXPECT_EQ(text->measured_horizontal(), (Measure{0, 0})) << "without grow the text does not count";
    struct Case {
        bool grow_min;
        Measure horizontal;
        Measure vertical;
    };
    // The first number of a Measure follows the text once grow is set, the second only with
    // grow_min too.
    for (const Case& c : {Case{false, {140, 0}, {20, 0}}, Case{true, {140, 140}, {20, 20}}}) {
        text->grow = true;
        text->grow_min = c.grow_min;
        // The flags are plain fields, so this call is what drops the cache and asks for a layout.
        text->invalidate_text();
        EXPECT_TRUE(parent.is_layout_pending()) << "with grow a text change relays";
        EXPECT_EQ(text->measured_horizontal(), c.horizontal);
        EXPECT_EQ(text->measured_vertical(), c.vertical);
    }
    // grow and grow_min are still set from the last pass, hence 20 in both numbers.
    text->set_text(u"");
    EXPECT_EQ(text->measured_vertical(), (Measure{20, 20})) << "an empty text is one line";
    ASSERT_EQ(text->lines.size(), 1u);
    EXPECT_EQ(text->lines[0].length, 0);
}

TEST_F(TextFixture, WrappedLinesKeepTheirBreaksWhenOnlyTheWidthChanges) {
    text->wrap = true;
    text->set_text(u"aaaa bbbb cccc");
    // 60 pixels hold 6 units. Two words and their space need 9, so each word gets its own line.
    place(60, 100);
    text->layout_lines();
    ASSERT_EQ(text->lines.size(), 3u);
    place(200, 100);
    RenderSurface s({200, 100});
    // All 14 units would fit in 200 pixels, yet painting uses the cached three lines.
    text->paint(s, {0, 0});
    EXPECT_EQ(text->lines.size(), 3u);
    // The length stays the same, so it is the changed letter that discards the old breaks.
    text->set_text(u"aaaa bbbb cccd");
    text->layout_lines();
    EXPECT_EQ(text->lines.size(), 1u) << "a new text breaks at the new width";
}

TEST_F(TextFixture, ItsOwnIdTakesTheTextAndStillPassesItOn) {
    auto* inner = new TextElement();
    inner->id = u"caption";
    text->id = u"caption";
    text->insert_child(std::unique_ptr<Element>(inner), 0, nullptr, {}, u"text");
    parent.set_text_by_id(u"caption", u"Hello");
    EXPECT_EQ(text->text, u"Hello");
    EXPECT_EQ(inner->text, u"Hello");
    parent.set_text_by_id(u"other", u"Bye");
    EXPECT_EQ(text->text, u"Hello");
}

TEST(SmallElements, ColorsAreOpaqueAndDrawNoChildren) {
    TempDevice device;
    ColorElement color;
    color.color = Rgba{255, 0, 0, 0};
    auto* child = new ColorElement();
    child->color = Rgba{0, 0, 255, 255};
    color.insert_child(std::unique_ptr<Element>(child), 0, nullptr, {}, u"color");
    color.set_horizontal(0, 10);
    color.set_vertical(0, 10);
    RenderSurface s({10, 10});
    s.fill({0, 0}, {10, 10}, SolidFillOp(0x1234));
    color.paint_element(s, {0, 0});
    EXPECT_EQ(s.target->row(5)[5], 0xF800) << "alpha 0 still fills";
    EXPECT_EQ(child->width, 10) << "the child is laid out";
}

TEST(SmallElements, ASamePictureMarksNothingAndGrowMeasuresIt) {
    TempDevice device;
    Element parent;
    auto* image = new ImageElement();
    parent.insert_child(std::unique_ptr<Element>(image), 0, nullptr, {}, u"image");
    parent.set_horizontal(0, 10);
    parent.set_vertical(0, 10);
    parent.dirty = image->dirty = false;
    const Picture picture = picture_from_surface(std::unique_ptr<Surface565>(create_gdi_surface(6, 4)));
    image->set_picture(image->src);
    EXPECT_FALSE(parent.dirty);
    image->set_picture(picture);
    EXPECT_TRUE(parent.dirty);
    EXPECT_FALSE(parent.is_layout_pending());
    EXPECT_EQ(image->measured_horizontal(), (Measure{0, 0}));
    image->grow = true;
    image->set_picture(Picture());
    image->set_picture(picture);
    EXPECT_TRUE(parent.is_layout_pending());
    EXPECT_EQ(image->measured_horizontal(), (Measure{6, 6}));
    EXPECT_EQ(image->measured_vertical(), (Measure{4, 4}));
}

}  // namespace
