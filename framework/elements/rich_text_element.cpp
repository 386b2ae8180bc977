#include "framework/elements/rich_text_element.h"

#include <algorithm>
#include <memory>

#include "framework/graphics/text.h"
#include "framework/skin/properties.h"

namespace {

// Codes below 33 are the space and the control characters, newline and tab among them. A no-break
// space, code 160, does not break.
bool is_break(char16_t c) { return c < 33 || c == u'\u200B'; }

// The width of code units [start, start + length) from cumulative extents.
std::int32_t span_width(const std::vector<int>& extents, std::int32_t start, std::int32_t length) {
    if (length <= 0 || extents.empty())
        return 0;
    // With extents {5, 9, 15}, start 1 and length 2, the last index is 2 and the width is 15 - 5 =
    // 10. Both indexes are held inside the table, so a span reaching past it is cut at its end.
    const auto last = static_cast<std::size_t>(std::min<std::int64_t>(start + length - 1, extents.size() - 1));
    const int before = start > 0 ? extents[std::min<std::size_t>(static_cast<std::size_t>(start) - 1, last)] : 0;
    return extents[last] - before;
}

std::int32_t horizontal_room(Element& child) {
    return child.border_min.x + child.measured_horizontal().preferred + child.border_max.x;
}

}  // namespace

void TextRun::measure() {
    // A measured run keeps its result. An empty extents table counts as unmeasured, because
    // wrapping and piece widths are computed from it.
    if ((width != 0 || height != 0) && !extents.empty())
        return;
    const Point size = measure_text(font, text, &extents);
    width = size.x;
    height = size.y;
}

// A break character stays with the piece before it, so the pieces cover the range without gaps:
// "ab cd" gives {0, 3} and {3, 2}. There is at least one piece, and a text ending in a break gets
// an empty last one: "ab " gives {0, 3} and {3, 0}.
std::vector<TextLine> split_words(std::u16string_view text, std::int32_t start, std::int32_t length) {
    std::vector<TextLine> pieces{{start, 0}};
    const std::int32_t end = start + length;
    for (std::int32_t i = start; i < end; ++i) {
        if (!is_break(text[static_cast<std::size_t>(i)]))
            continue;
        pieces.back().length = i - pieces.back().start + 1;
        pieces.push_back({i + 1, 0});
    }
    if (pieces.back().start != end)
        pieces.back().length = end - pieces.back().start;
    return pieces;
}

RichTextElement::RichTextElement() : font(font_attribute_default()) {}

RichTextElement::~RichTextElement() = default;

void RichTextElement::insert_child(std::unique_ptr<Element> child, std::size_t index, const Properties* properties,
                                   SkinNode node, std::u16string_view type) {
    TextRun run;
    run.pieces.push_back(child.get());
    runs.push_back(std::move(run));
    Element::insert_child(std::move(child), index, properties, node, type);
}

void RichTextElement::on_child_visibility_changed() { invalidate_layout(); }

void RichTextElement::set_text_by_id(std::u16string_view wanted, const std::u16string& new_text) {
    if (wanted == id)
        set_text(new_text);
    Element::set_text_by_id(wanted, new_text);
}

void RichTextElement::load(const Properties& properties, SkinNode node) {
    // A reload in place has deleted the children already: their runs and lines go with them.
    runs.clear();
    lines.clear();
    Element::load(properties, node);
    grow = properties.int_attribute(node, u"grow", 0) != 0;
    wrap = properties.int_attribute(node, u"wrap", 0) != 0;
    font = properties.font_attribute(node, u"font", font_attribute_default());
    color = properties.color_attribute(node, u"color", Rgba{0, 0, 0, 255});
    if (!parse_halign(properties.string_attribute(node, u"halign", u""), halign))
        halign = HAlign::CENTER;
    if (!parse_valign(properties.string_attribute(node, u"valign", u""), valign))
        valign = VAlign::VCENTER;
    const std::u16string text = properties.string_attribute(node, u"text", u"");
    if (!text.empty())
        add_text_run(properties.translate(text), font, color);
}

void RichTextElement::set_text(const std::u16string& new_text) {
    // Element runs stay, so the new text flows after them.
    clear_text_runs();
    add_text_run(new_text, font, color);
}

void RichTextElement::add_text_run(const std::u16string& new_text, const FontHandle& run_font, Rgba run_color) {
    TextRun run;
    run.kind = TextRun::TEXT;
    run.text = new_text;
    // Without wrap a text run is a single line, so its newlines become spaces.
    if (!wrap)
        std::replace(run.text.begin(), run.text.end(), u'\n', u' ');
    run.font = run_font;
    run.color = run_color;
    runs.push_back(std::move(run));
    invalidate_layout();
}

void RichTextElement::drop_last_piece(TextRun& run) {
    // The piece leaves the children and is destroyed here.
    detach_child(run.pieces.back()).reset();
    run.pieces.pop_back();
}

void RichTextElement::clear_text_runs() {
    for (std::size_t i = runs.size(); i-- > 0;) {
        TextRun& run = runs[i];
        if (run.kind != TextRun::TEXT)
            continue;
        while (!run.pieces.empty())
            drop_last_piece(run);
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    invalidate_layout();
}

void RichTextElement::paint(RenderSurface& surface, Point offset) {
    // The layout does not shrink text to fit, so lines that are too wide or too many are cut here.
    const ClipScope clip(surface, offset, {width, height});
    Element::paint(surface, offset);
}

void RichTextElement::measure_horizontal(Measure& pair) {
    pair.preferred = std::max(pair.preferred, design_size.x);
    pair.minimum = std::max(pair.minimum, design_size.x);
    if (!grow)
        return;
    // The width is that of all runs side by side on one line, so a growing element asks for enough
    // room not to wrap. Only the preferred width grows; the minimum keeps to the design size. The
    // sum is 64 bits wide and capped, so that it cannot overflow.
    std::int64_t total = 0;
    for (TextRun& run : runs) {
        if (run.kind == TextRun::TEXT) {
            run.measure();
            total += run.width;
        } else if (run.pieces.front()->visible) {
            total += horizontal_room(*run.pieces.front());
        }
    }
    pair.preferred = std::max<std::int64_t>(pair.preferred, std::min<std::int64_t>(total, INT32_MAX));
}

void RichTextElement::measure_vertical(Measure& pair) {
    pair.preferred = std::max(pair.preferred, design_size.y);
    pair.minimum = std::max(pair.minimum, design_size.y);
    std::int64_t total = 0;
    for (RichLine& line : lines) {
        // Each line takes the height of its tallest visible child, borders included. This is
        // worked out even without grow, because layout_vertical places by these heights.
        line.height = 0;
        for (std::int32_t i = line.first; i < line.end; ++i) {
            Element& child = *children[static_cast<std::size_t>(i)];
            if (child.visible)
                line.height = std::max(line.height,
                                       child.border_min.y + child.measured_vertical().preferred + child.border_max.y);
        }
        total += line.height;
    }
    if (grow)
        pair.preferred = std::max<std::int64_t>(pair.preferred, std::min<std::int64_t>(total, INT32_MAX));
}

void RichTextElement::flow_text_run(TextRun& run, std::int32_t& count) {
    run.measure();
    const auto length = static_cast<std::int32_t>(run.text.size());
    const std::vector<TextLine> text_lines =
        wrap ? wrap_lines(run.text, width, run.extents, lines.empty() ? 0 : lines.back().width)
             : std::vector<TextLine>{{0, length}};
    std::size_t j = 0;
    for (std::size_t k = 0; k < text_lines.size(); ++k) {
        const TextLine& line = text_lines[k];
        const std::vector<TextLine> pieces =
            halign == HAlign::JUSTIFY ? split_words(run.text, line.start, line.length) : std::vector<TextLine>{line};
        // The first line of a run continues the line where the previous run ended.
        if (lines.empty() || k > 0)
            lines.push_back({count, count, 0, 0});
        for (const TextLine& piece : pieces) {
            TextElement* element = nullptr;
            if (j < run.pieces.size()) {
                element = static_cast<TextElement*>(run.pieces[j]);
            } else {
                auto made = std::make_unique<TextElement>();
                element = made.get();
                element->set_font(run.font);
                run.pieces.insert(run.pieces.begin() + static_cast<std::ptrdiff_t>(j), element);
                Element::insert_child(std::move(made), static_cast<std::size_t>(count), nullptr, SkinNode{}, u"text");
            }
            const std::u16string part =
                run.text.substr(static_cast<std::size_t>(piece.start), static_cast<std::size_t>(piece.length));
            if (element->text != part) {
                element->set_text(part);
                element->set_color(run.color);
                element->set_design_size({span_width(run.extents, piece.start, piece.length), run.height});
            }
            lines.back().end = count + 1;
            lines.back().width += element->design_size.x;
            ++count;
            ++j;
        }
    }
    while (run.pieces.size() > j)
        drop_last_piece(run);
}

void RichTextElement::flow_element_run(const TextRun& run, std::int32_t& count) {
    Element& child = *run.pieces.front();
    if (child.visible) {
        const std::int32_t w = horizontal_room(child);
        // In an element 100 wide with 80 used, a child of 20 still fits and one of 30 opens a new
        // line. Without wrap everything stays on the first line.
        if (lines.empty() || (wrap && lines.back().width + w > width))
            lines.push_back({count, count, 0, 0});
        lines.back().end = count + 1;
        lines.back().width += w;
    }
    // A hidden child takes no room but is still counted, or the indexes of all later children
    // would be off by one.
    ++count;
}

void RichTextElement::place_line(const RichLine& line, bool last) {
    // Negative when the line is wider than the element; right and center alignment then start it
    // to the left of x.
    const std::int32_t free = width - line.width;
    std::int32_t p = 0;
    for (std::int32_t i = line.first; i < line.end; ++i) {
        Element& child = *children[static_cast<std::size_t>(i)];
        if (!child.visible)
            continue;
        const std::int32_t w = child.measured_horizontal().preferred;
        std::int32_t o = 0;
        switch (halign) {
        case HAlign::RIGHT: o = free; break;
        case HAlign::CENTER: o = free / 2; break;
        case HAlign::JUSTIFY:
            // Spreads the free space so that the last piece ends at the right edge: three pieces
            // and 9 free give shifts of 0, 4 and 9. The last line stays left, and a single piece
            // is excluded as it would divide by zero. The product is 64 bits wide against
            // overflow.
            if (!last && line.end - line.first > 1)
                o = static_cast<std::int32_t>((std::int64_t{i - line.first} * free) / (line.end - line.first - 1));
            break;
        case HAlign::LEFT: break;
        }
        child.set_horizontal(x + o + p + child.border_min.x, w);
        p += child.border_min.x + w + child.border_max.x;
    }
}

void RichTextElement::layout_horizontal() {
    lines.clear();
    std::int32_t count = 0;
    for (TextRun& run : runs) {
        if (run.kind == TextRun::TEXT)
            flow_text_run(run, count);
        else
            flow_element_run(run, count);
    }
    // Placing waits until all runs have flowed: a later run can still widen a line, and only now
    // is it known which line is last.
    for (std::size_t i = 0; i < lines.size(); ++i)
        place_line(lines[i], i + 1 == lines.size());
}

void RichTextElement::layout_vertical() {
    std::int32_t total = 0;
    for (const RichLine& line : lines)
        total += line.height;
    std::int32_t b = 0;
    // Text taller than the element starts at its top: a height of 40 and a total of 100 would give
    // -30, which becomes 0, so the first lines stay visible.
    if (valign == VAlign::VCENTER)
        b = std::max(0, (height - total) / 2);
    else if (valign == VAlign::BOTTOM)
        b = std::max(0, height - total);
    for (const RichLine& line : lines) {
        for (std::int32_t i = line.first; i < line.end; ++i) {
            Element& child = *children[static_cast<std::size_t>(i)];
            if (!child.visible)
                continue;
            // Lines below the bottom are not placed again while their children lie there too.
            if (b > height && child.y - y > height)
                continue;
            const std::int32_t h = child.measured_vertical().preferred;
            const std::int32_t a = line.height - child.border_min.y - child.border_max.y;
            std::int32_t shift = 0;
            std::int32_t size = h;
            switch (child.anchor_y) {
            case AnchorMode::CENTER: shift = (a - h) / 2; break;
            case AnchorMode::MAX_SIDE: shift = a - h; break;
            case AnchorMode::BOTH_SIDE: size = a; break;
            default: break;
            }
            child.set_vertical(y + b + child.border_min.y + shift, size);
        }
        b += line.height;
    }
}
