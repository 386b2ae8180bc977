#include "device/phoneprog/page_view.h"

#include <algorithm>

namespace {

constexpr UINT TEXT_FORMAT = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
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

// The height the block's text takes when wrapped at width.
int measure(HDC dc, const PageBlock& block, int width) {
    const Type type = type_of(block.kind);
    RECT area{0, 0, std::max(1, width - indent_of(block.kind)), 0};
    with_font(dc, type.height, type.weight,
              [&] { DrawTextW(dc, block.text.c_str(), static_cast<int>(block.text.size()), &area, TEXT_FORMAT | DT_CALCRECT); });
    return std::max<int>(area.bottom - area.top, type.height);
}

void draw(HDC dc, const PageBlock& block, RECT area) {
    const Type type = type_of(block.kind);
    with_font(dc, type.height, type.weight, [&] {
        SetTextColor(dc, BODY_TEXT_COLOR);
        SetBkMode(dc, TRANSPARENT);
        if (block.kind == PageBlock::Kind::item) {
            RECT bullet = area;
            DrawTextW(dc, u"\u2022", 1, &bullet, TEXT_FORMAT);
            area.left += ITEM_INDENT;
        }
        DrawTextW(dc, block.text.c_str(), static_cast<int>(block.text.size()), &area, TEXT_FORMAT);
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
        const int height = measure(dc, block, width);
        placed_.push_back({top, height});
        top += height + BLOCK_GAP;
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
        const int top = body.top + placed_[i].top - offset_;
        if (top + placed_[i].height < body.top - BLOCK_GAP || top > body.bottom)
            continue;
        draw(dc, blocks_[i], RECT{body.left, top, body.right, top + placed_[i].height});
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
