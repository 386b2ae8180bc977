// The home form on the default skin with a full page, rendered into the 480 x 640 back buffer
// with every element dirty, and one frame in drag mode with an icon carried, each beside one
// whole-screen copy in the same run.
// pair: BM_home_frame / BM_copy_screen
// pair: BM_home_drag_frame / BM_copy_screen
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/copy_screen.h"
#include "bench/shell_objects.h"
#include "framework/graphics/pixel_ops.h"
#include "launcher/icon_page.h"
#include "platform/gdi/display_kit.h"
#include "tests/support/temp_device.h"

namespace {

constexpr int W = 480;
constexpr int H = 640;

void make_all_dirty(Element& element) {
    element.dirty = true;
    for (const std::unique_ptr<Element>& child : element.children)
        make_all_dirty(*child);
}

// The shell's objects on a copy of the built device, with page 0 filled to its capacity.
class Home {
public:
    Home()
        : shell_([](FormMain& form, Properties& properties) {
              IconPage& page = *form.page();
              while (page.icon_count(0) < page.capacity())
                  page.insert_icon(0, page.icon_count(0), create_icon(u"clock", properties, {}, true));
          }) {
        if (shell_.ok())
            settle();
    }
    bool ok() const { return shell_.ok(); }
    void settle() {
        for (int i = 0; i < 120; ++i)
            frame(1.0 / 60.0);
    }
    void frame(double dt) {
        shell_.form().life_cycle(dt);
        shell_.app().render(shell_.screen());
    }
    FormMain& form() { return shell_.form(); }
    RenderSurface& screen() { return shell_.screen(); }

private:
    TempDevice device_{TempDevice::Source::BuildDevice};
    ShellObjects shell_;
};

// False, with the benchmark skipped, when the shell cannot be built.
bool ready(benchmark::State& state, const Home& home) {
    if (!home.ok())
        state.SkipWithError("the default skin is not in the built device");
    return home.ok();
}

void BM_home_frame(benchmark::State& state) {
    setenv("ORVANE_HEADLESS", "1", 0);
    Home home;
    if (!ready(state, home))
        return;
    for (auto _ : state) {
        make_all_dirty(home.form());
        home.frame(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_home_drag_frame(benchmark::State& state) {
    setenv("ORVANE_HEADLESS", "1", 0);
    Home home;
    if (!ready(state, home))
        return;
    IconPage& page = *home.form().page();
    const Point cell = page.cell_size();
    const Point at{page.x + cell.x / 2, page.y + cell.y / 2};
    std::uint32_t time = 0;
    page.mouse_button({at.x, at.y, time, true, false});
    for (int i = 0; i < 60 && page.dragged_icon() == nullptr; ++i) {
        home.frame(1.0 / 60.0);
        page.mouse_move({at.x, at.y, time += 16, true, false});
    }
    if (!page.is_drag_mode()) {
        state.SkipWithError("no drag mode");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        // The carried icon goes to and fro inside the middle of the page.
        const int dx = (step++ % 40) - 20;
        page.mouse_move({at.x + cell.x + dx, at.y + cell.y, time += 16, true, false});
        home.frame(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
    page.mouse_button({at.x + cell.x, at.y + cell.y, time + 16, false, false});
    state.SetItemsProcessed(state.iterations() * W * H);
}

}  // namespace

BENCHMARK(BM_home_frame);
BENCHMARK(BM_home_drag_frame);
BENCHMARK(BM_copy_screen);
