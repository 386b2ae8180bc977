#pragma once
// The home form rendered in this process without a display, as the shell builds it at a "run"
// start on this process's device. Kept apart from the X11 headers, whose names clash.
#include <cstdint>
#include <vector>

// The 5-6-5 pixels of the width x height screen, row by row, after enough frames for the
// icons' first paints. Call it before any window call of this process: the window back-end is
// chosen at the first one.
std::vector<std::uint16_t> headless_home(int width, int height);
