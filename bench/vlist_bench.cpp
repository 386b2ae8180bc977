// One frame of a 10,000-row list flinging at 1200 pixels per second (the motion at 1/60 s and a
// paint into 480 x 640; rows of a nine-patch and a text in the default face), beside a plain
// 480 x 640 copy of a screen in the same run.
// pair: BM_vlist_frame / BM_copy_screen
#include <benchmark/benchmark.h>

#include "bench/copy_screen.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/elements/image_element.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"
#include "framework/graphics/picture.h"
#include "framework/graphics/render_surface.h"
#include "platform/gdi/display_kit.h"

namespace {

constexpr int W = 480;
constexpr int H = 640;
constexpr int ROW_HEIGHT = 48;
constexpr int ITEMS = 10000;

// A 12 x 12 frame: a light border of 2 pixels round a darker middle.
Picture frame_picture() {
    std::unique_ptr<Surface565> bitmap(create_memory_surface(12, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool border = x < 2 || y < 2 || x >= 10 || y >= 10;
            bitmap->row(y)[x] = border ? 0xFFFF : 0x39E7;
        }
    return Picture(SharedBitmap(std::move(bitmap)), {0, 0}, {2, 2}, {10, 10}, {12, 12}, false, 0);
}

class BenchRow : public ListItemElement {
public:
    BenchRow(const Picture& frame, const FontHandle& font) {
        design_size = {0, ROW_HEIGHT};
        auto image = std::make_unique<ImageElement>();
        image->src = frame;
        insert_child(std::move(image), 0, nullptr, SkinNode{}, u"image");
        auto label = std::make_unique<TextElement>();
        label->set_font(font);
        label->color = {255, 255, 255, 255};
        label_ = label.get();
        insert_child(std::move(label), 1, nullptr, SkinNode{}, u"text");
    }
    void refresh(VListElement*, bool) override {
        const std::string n = std::to_string(index);
        label_->set_text(u"Row " + std::u16string(n.begin(), n.end()));
    }

private:
    TextElement* label_;
};

class BenchProvider : public ListItemProvider {
public:
    std::unique_ptr<ListItemElement> create_item(VListElement*, std::int32_t) override {
        return std::make_unique<BenchRow>(frame_, font_);
    }
    void on_select(VListElement*, std::int32_t) override {}

private:
    Picture frame_ = frame_picture();
    FontHandle font_ = make_font(FontDesc(10));
};

void BM_vlist_frame(benchmark::State& state) {
    setenv("ORVANE_HEADLESS", "1", 0);
    BenchProvider provider;
    VListElement list;
    list.set_horizontal(0, W);
    list.set_vertical(0, H);
    list.set_provider(&provider);
    list.set_count(ITEMS);
    RenderSurface screen{Point{W, H}};
    for (auto _ : state) {
        if (list.end_index == list.count)
            list.scroll_to(0);
        list.velocity = -1200.0;  // held at the fling's speed
        list.life_cycle(1.0 / 60.0);
        list.paint(screen, {0, 0});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

}  // namespace

BENCHMARK(BM_vlist_frame);
BENCHMARK(BM_copy_screen);
