#pragma once
// A page's blocks laid out down a window's body and scrolled with the stylus: headings in larger
// bold type, list items after a bullet, every block wrapped at the body's width. A paragraph is
// drawn as the phone programs draw their command line, in the same place and type.
#include <functional>
#include <string>
#include <vector>

#include "device/phoneprog/page_text.h"
#include "platform/gdi/gdi.h"

// Runs draw with a font of the pixel height and weight selected into the context.
void with_font(HDC dc, LONG height, LONG weight, const std::function<void()>& draw);

// The type of the programs' own text: their command line, and a page's paragraphs.
inline constexpr LONG BODY_TEXT_HEIGHT = 16;
inline constexpr COLORREF BODY_TEXT_COLOR = RGB(27, 42, 58);

class PageView {
public:
    // Shows the blocks from their top.
    void show(std::vector<PageBlock> blocks);
    void clear();
    bool empty() const { return blocks_.empty(); }

    // Draws the part of the page the body shows; the text scrolled above the body is drawn over
    // it, so whatever lies above the body is painted after this.
    void paint(HDC dc, const RECT& body);

    // The stylus: pressed at y, moved to y (the page follows it), lifted. True when the page moved.
    void press(int y);
    bool drag(int y);
    void lift() { dragging_ = false; }

private:
    struct Placed {
        int top;
        int height;
        std::u16string lines;  // the block's text with its line breaks
    };
    void lay_out(HDC dc, int width);

    std::vector<PageBlock> blocks_;
    std::vector<Placed> placed_;
    int laid_width_ = -1;
    int content_height_ = 0;
    int view_height_ = 0;
    int offset_ = 0;
    bool dragging_ = false;
    int press_y_ = 0;
    int press_offset_ = 0;
};
