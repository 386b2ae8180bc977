#include "device/phoneprog/page_view.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr UINT TEXT_FORMAT = DT_LEFT | DT_NOPREFIX;
constexpr int BLOCK_GAP = 10;
constexpr int ITEM_INDENT = 22;

struct Type {
    LONG height;
    LONG weight;
};

Type type_of(PageBlock::Kind kind) {
    switch (kind) {
    case PageBlock::Kind::heading: return {26, FW_BOLD};
    case PageBlock::Kind::subheading: return {20, FW_BOLD};
    default: return {BODY_TEXT_HEIGHT, FW_NORMAL};
    }
}

int indent_of(PageBlock::Kind kind) { return kind == PageBlock::Kind::item ? ITEM_INDENT : 0; }

bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text with a line break wherever it must wrap at width: at the last space that fits, or
// inside a word wider than a line. The widths come from one measure of the whole text.
std::u16string wrapped(HDC dc, const std::u16string& text, int width) {
    std::vector<int> right(text.size());  // the width up to and with each code unit
    SIZE size{};
    if (text.empty() ||
        !GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), -1, nullptr, right.data(), &size))
        return text;
    std::u16string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const int left = start == 0 ? 0 : right[start - 1];
        std::size_t end = start;  // the line is [start, end)
        while (end < text.size() && right[end] - left <= width)
            ++end;
        if (end < text.size()) {
            const std::size_t space = text.rfind(u' ', end);
            if (space != std::u16string::npos && space > start)
                end = space;
            else if (end > start + 1 && is_low_surrogate(text[end]))
                --end;  // a character is never cut in two
            else if (end == start)
                end = start + (start + 1 < text.size() && is_low_surrogate(text[start + 1]) ? 2 : 1);
        }
        out.append(text, start, end - start);
        start = end;
        if (start < text.size()) {
            out += u'\n';
            if (text[start] == u' ')
                ++start;
        }
    }
    return out;
}

void draw(HDC dc, PageBlock::Kind kind, const std::u16string& lines, RECT area) {
    const Type type = type_of(kind);
    with_font(dc, type.height, type.weight, [&] {
        SetTextColor(dc, BODY_TEXT_COLOR);
        SetBkMode(dc, TRANSPARENT);
        if (kind == PageBlock::Kind::item) {
            RECT bullet = area;
            DrawTextW(dc, u"\u2022", 1, &bullet, TEXT_FORMAT);
            area.left += ITEM_INDENT;
        }
        DrawTextW(dc, lines.c_str(), static_cast<int>(lines.size()), &area, TEXT_FORMAT);
    });
}

}  // namespace

void with_font(HDC dc, LONG height, LONG weight, const std::function<void()>& draw) {
    LOGFONTW font{};
    font.lfHeight = -height;
    font.lfWeight = weight;
    font.lfQuality = CLEARTYPE_QUALITY;
    const HFONT made = CreateFontIndirectW(&font);
    const HGDIOBJ previous = SelectObject(dc, made);
    draw();
    SelectObject(dc, previous);
    DeleteObject(made);
}

void PageView::show(std::vector<PageBlock> blocks) {
    blocks_ = std::move(blocks);
    placed_.clear();
    laid_width_ = -1;
    offset_ = 0;
    dragging_ = false;
}

void PageView::clear() { show({}); }

void PageView::lay_out(HDC dc, int width) {
    placed_.clear();
    int top = 0;
    for (const PageBlock& block : blocks_) {
        const Type type = type_of(block.kind);
        Placed placed{top, 0, {}};
        with_font(dc, type.height, type.weight, [&] {
            placed.lines = wrapped(dc, block.text, std::max(1, width - indent_of(block.kind)));
            RECT area{0, 0, width, 0};
            DrawTextW(dc, placed.lines.c_str(), static_cast<int>(placed.lines.size()), &area, TEXT_FORMAT | DT_CALCRECT);
            placed.height = std::max<int>(area.bottom - area.top, type.height);
        });
        top += placed.height + BLOCK_GAP;
        placed_.push_back(std::move(placed));
    }
    content_height_ = std::max(0, top - BLOCK_GAP);
    laid_width_ = width;
}

void PageView::paint(HDC dc, const RECT& body) {
    const int width = body.right - body.left;
    if (width != laid_width_)
        lay_out(dc, width);
    view_height_ = body.bottom - body.top;
    offset_ = std::clamp(offset_, 0, std::max(0, content_height_ - view_height_));
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Placed& placed = placed_[i];
        const int top = body.top + placed.top - offset_;
        if (top + placed.height < body.top - BLOCK_GAP || top > body.bottom)
            continue;
        draw(dc, blocks_[i].kind, placed.lines, RECT{body.left, top, body.right, top + placed.height});
    }
}

void PageView::press(int y) {
    dragging_ = true;
    press_y_ = y;
    press_offset_ = offset_;
}

bool PageView::drag(int y) {
    if (!dragging_)
        return false;
    const int offset = std::clamp(press_offset_ + press_y_ - y, 0, std::max(0, content_height_ - view_height_));
    if (offset == offset_)
        return false;
    offset_ = offset;
    return true;
}
