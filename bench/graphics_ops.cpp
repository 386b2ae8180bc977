// The pixel operations over a 480 x 640 screen, each beside a reference in the same program:
// pixman where it does the same work (copy, fill, nearest-neighbour scaling), else the stream
// limit, one memcpy of the same 614,400 bytes. pixman's translucency is other work (every pixel
// mixed at 8 bits through a 256-level mask, where ours has 5 or 32 levels and leaves keyed and
// marked pixels alone), so the alpha and mask pairs are against the stream limit alone.
// bench/ratios prints these pairs:
//
// pair: BM_copy/ours / BM_copy/memcpy_block
// pair: BM_copy/ours / BM_copy/pixman
// pair: BM_solid_fill/ours / BM_solid_fill/pixman
// pair: BM_blit_scaled/ours / BM_blit_scaled/pixman
// pair: BM_fade/ours / BM_copy/memcpy_block
// pair: BM_keyed_copy/ours / BM_copy/memcpy_block
// pair: BM_alpha/ours/64 / BM_copy/memcpy_block
// pair: BM_alpha/ours/128 / BM_copy/memcpy_block
// pair: BM_alpha/ours/192 / BM_copy/memcpy_block
// pair: BM_mask/ours / BM_copy/memcpy_block
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>

#include "framework/graphics/font.h"
#include "framework/graphics/picture.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "framework/graphics/text.h"
#include "platform/gdi/display_kit.h"

namespace {

constexpr int W = 480;
constexpr int H = 640;

// A bitmap of varied pixels, every seventh one the key and every fifth one marked.
std::unique_ptr<Surface565> pattern(int w, int h) {
    std::unique_ptr<Surface565> s(create_memory_surface(w, h));
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            std::uint16_t p = static_cast<std::uint16_t>(seed >> 16);
            p = (x + y) % 7 == 0   ? KEY_565
                : (x + y) % 5 == 0 ? static_cast<std::uint16_t>(p | DRAWN_BIT)
                                   : static_cast<std::uint16_t>(p & ~DRAWN_BIT);
            s->row(y)[x] = p;
        }
    }
    return s;
}

pixman_image_t* image_of(Surface565& s) {
    return pixman_image_create_bits(PIXMAN_r5g6b5, s.width, s.height, reinterpret_cast<std::uint32_t*>(s.pixels),
                                    s.pitch);
}

void count_pixels(benchmark::State& state, std::int64_t per_iteration = std::int64_t{W} * H) {
    state.SetItemsProcessed(state.iterations() * per_iteration);
}

// Through one of our operations: a blend of a whole screen onto another, a fill of a screen.

void blend(benchmark::State& state, const BlendOp565& op) {
    auto src = pattern(W, H);
    auto dst = pattern(W, H);
    for (auto _ : state) {
        blit(dst.get(), 0, 0, W, H, src.get(), 0, 0, {0, 0}, {W, H}, op);
        benchmark::ClobberMemory();
    }
    count_pixels(state);
}

void fill(benchmark::State& state, const FillOp565& op) {
    auto dst = pattern(W, H);
    for (auto _ : state) {
        fill_rect(dst.get(), 0, 0, W, H, {0, 0}, {W, H}, op);
        benchmark::ClobberMemory();
    }
    count_pixels(state);
}

// pixman putting src onto a whole screen.
void composite(benchmark::State& state, pixman_image_t* src, Surface565& dst) {
    pixman_image_t* d = image_of(dst);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(d);
    count_pixels(state);
}

// Copy

void copy_ours(benchmark::State& state) { blend(state, CopyOp()); }

void copy_pixman(benchmark::State& state) {
    auto src = pattern(W, H);
    auto dst = pattern(W, H);
    pixman_image_t* s = image_of(*src);
    composite(state, s, *dst);
    pixman_image_unref(s);
}

void copy_memcpy(benchmark::State& state) {
    auto src = pattern(W, H);
    auto dst = pattern(W, H);
    for (auto _ : state) {
        for (int y = 0; y < H; ++y) {
            std::memcpy(dst->row(y), src->row(y), W * 2);
        }
        benchmark::ClobberMemory();
    }
    count_pixels(state);
}

// The whole screen in one call: the floor of every operation that reads and writes each pixel
// once.
void copy_memcpy_block(benchmark::State& state) {
    auto src = pattern(W, H);
    auto dst = pattern(W, H);
    const auto bytes = static_cast<std::size_t>(src->pitch) * H;
    for (auto _ : state) {
        std::memcpy(dst->pixels, src->pixels, bytes);
        benchmark::ClobberMemory();
    }
    count_pixels(state);
}

// Solid fill

void fill_ours(benchmark::State& state) { fill(state, SolidFillOp(0x1234)); }

void fill_pixman(benchmark::State& state) {
    auto dst = pattern(W, H);
    pixman_image_t* d = image_of(*dst);
    const pixman_color_t color{0x1000, 0x4000, 0xA000, 0xFFFF};
    const pixman_rectangle16_t all{0, 0, W, H};
    for (auto _ : state) {
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, d, &color, 1, &all);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(d);
    count_pixels(state);
}

// Nearest-neighbour scaling of a quarter-size picture to the whole screen

void scaled_ours(benchmark::State& state) {
    auto src = pattern(W / 2, H / 2);
    auto dst = pattern(W, H);
    for (auto _ : state) {
        blit_scaled(dst.get(), 0, 0, W, H, src.get(), 0, 0, W / 2, H / 2, {0, 0}, {W, H}, CopyOp());
        benchmark::ClobberMemory();
    }
    count_pixels(state);
}

void scaled_pixman(benchmark::State& state) {
    auto src = pattern(W / 2, H / 2);
    auto dst = pattern(W, H);
    pixman_image_t* s = image_of(*src);
    pixman_transform_t half;
    pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(s, &half);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    composite(state, s, *dst);
    pixman_image_unref(s);
}

// Bandwidth-bound: fading in place and the keyed copy (their reference is the block copy; the
// keyed copy reads two streams and writes one)

void fade_ours(benchmark::State& state) { fill(state, FadeOp(128)); }

void keyed_ours(benchmark::State& state) { blend(state, KeyedCopyOp()); }

// Translucency in levels and through a mask picture of the same size (its low five bits vary
// over every weight).

void alpha_ours(benchmark::State& state) { blend(state, AlphaOp(static_cast<int>(state.range(0)))); }

void mask_ours(benchmark::State& state) {
    Picture mask = picture_from_surface(pattern(W, H));
    blend(state, MaskOp(mask));
}

// Ours alone

// Arguments: the scale shift and the width of the middle stretch.
void nine_patch_ours(benchmark::State& state) {
    const int stretch = static_cast<int>(state.range(1));
    const Picture frame(SharedBitmap(pattern(32 + stretch, 32 + stretch)), {0, 0}, {16, 16},
                        {16 + stretch, 16 + stretch}, {32 + stretch, 32 + stretch}, false,
                        static_cast<int>(state.range(0)));
    RenderSurface target({W, H});
    const KeyedCopyOp op;
    for (auto _ : state) {
        frame.draw(target, {0, 0}, {W, H}, op);
        benchmark::ClobberMemory();
    }
    count_pixels(state);
}

void text_ours(benchmark::State& state) {
    const FontHandle font = make_font(FontDesc(u"Tahoma", 10, 2));
    RenderSurface target({W, H});
    target.fill({0, 0}, {W, H}, SolidFillOp(0x1234));
    for (auto _ : state) {
        draw_text(font, target, Rgba{255, 255, 255, 255}, u"Messages 12 \u2014 Tuesday 14:35", {20, 300}, {440, 40},
                  TEXT_CENTER, TEXT_VCENTER, true);
        benchmark::ClobberMemory();
    }
    count_pixels(state, 440 * 40);
}

}  // namespace

BENCHMARK(copy_ours)->Name("BM_copy/ours");
BENCHMARK(copy_pixman)->Name("BM_copy/pixman");
BENCHMARK(copy_memcpy)->Name("BM_copy/memcpy");
BENCHMARK(copy_memcpy_block)->Name("BM_copy/memcpy_block");
BENCHMARK(fill_ours)->Name("BM_solid_fill/ours");
BENCHMARK(fill_pixman)->Name("BM_solid_fill/pixman");
BENCHMARK(scaled_ours)->Name("BM_blit_scaled/ours");
BENCHMARK(scaled_pixman)->Name("BM_blit_scaled/pixman");
BENCHMARK(fade_ours)->Name("BM_fade/ours");
BENCHMARK(keyed_ours)->Name("BM_keyed_copy/ours");
BENCHMARK(alpha_ours)->Name("BM_alpha/ours")->Arg(64)->Arg(128)->Arg(192);
BENCHMARK(mask_ours)->Name("BM_mask/ours");
BENCHMARK(nine_patch_ours)->Name("BM_nine_patch/ours")->Args({0, 32})->Args({1, 32})->Args({0, 1})->Args({1, 1});
BENCHMARK(text_ours)->Name("BM_text/ours");
