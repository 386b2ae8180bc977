#pragma once
// The element of skin type "richtext": a paragraph that flows texts and child elements together,
// left to right, in lines. Text runs are cut into pieces (one a line, or one a word when the
// lines are justified), each a text element child sized to its piece.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/elements/text_element.h"
#include "framework/graphics/color.h"
#include "framework/graphics/font.h"
#include "framework/graphics/word_wrap.h"
#include "framework/skin/element.h"

struct TextRun {
    static constexpr std::int32_t ELEMENT = 0;
    static constexpr std::int32_t TEXT = 2;

    // Measures the whole text on one line, once.
    void measure();

    std::int32_t kind = ELEMENT;
    // An element run: its one child; a text run: its pieces. Not owned: all are children of the
    // rich text.
    std::vector<Element*> pieces;
    std::u16string text;
    FontHandle font;
    Rgba color{0, 0, 0, 255};
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<int> extents;
};

struct RichLine {
    std::int32_t first = 0;  // index of its first child
    std::int32_t end = 0;    // index after its last child
    std::int32_t height = 0;
    std::int32_t width = 0;
};

// The words of a line: each piece ends after a break character (a code unit below U+0021, or
// U+200B) and includes it; a line that ends with one ends with an empty piece.
std::vector<TextLine> split_words(std::u16string_view text, std::int32_t start, std::int32_t length);

class RichTextElement : public Element {
public:
    RichTextElement();
    ~RichTextElement() override;

    // Every child added becomes an element run at the end of the flow.
    void insert_child(std::unique_ptr<Element> child, std::size_t index, const Properties* properties, SkinNode node,
                      std::u16string_view type) override;
    void on_child_visibility_changed() override;
    void set_text_by_id(std::u16string_view wanted, const std::u16string& new_text) override;
    void load(const Properties& properties, SkinNode node) override;
    void paint(RenderSurface& surface, Point offset) override;
    void layout_horizontal() override;
    void layout_vertical() override;
    void measure_horizontal(Measure& pair) override;
    void measure_vertical(Measure& pair) override;

    // Replaces every text run by one of this text, untranslated; the element runs stay.
    void set_text(const std::u16string& new_text);
    void add_text_run(const std::u16string& new_text, const FontHandle& run_font, Rgba run_color);
    void clear_text_runs();

    bool grow = false;
    bool wrap = false;
    FontHandle font;
    Rgba color{0, 0, 0, 255};
    HAlign halign = HAlign::CENTER;
    VAlign valign = VAlign::VCENTER;
    std::vector<TextRun> runs;
    std::vector<RichLine> lines;

private:
    // Cuts a text run into its pieces along the lines; count is the child index reached.
    void flow_text_run(TextRun& run, std::int32_t& count);
    void flow_element_run(const TextRun& run, std::int32_t& count);
    void place_line(const RichLine& line, bool last);
    void drop_last_piece(TextRun& run);
};
