#pragma once
// The reference of the frame benchmarks: one whole-screen 480 x 640 copy with the CopyOp blit.
#include <benchmark/benchmark.h>

#include <memory>

#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "platform/gdi/display_kit.h"

inline void BM_copy_screen(benchmark::State& state) {
    constexpr int W = 480;
    constexpr int H = 640;
    const std::unique_ptr<Surface565> src(create_memory_surface(W, H));
    const std::unique_ptr<Surface565> dst(create_memory_surface(W, H));
    for (auto _ : state) {
        blit(dst.get(), 0, 0, W, H, src.get(), 0, 0, {0, 0}, {W, H}, CopyOp());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
