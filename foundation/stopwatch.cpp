/*
 * Measures elapsed seconds from millisecond ticks: 1500 ticks read as 1.5.
 */
#include "foundation/stopwatch.h"

#include "foundation/locks.h"

namespace {

double now_ms() { return static_cast<double>(tick_count()); }

}  // namespace

Stopwatch::Stopwatch() : start_ms_(now_ms()) {}

void Stopwatch::restart() { start_ms_ = now_ms(); }

double Stopwatch::elapsed() const { return (now_ms() - start_ms_) * 0.001; }

double Stopwatch::lap() {
    // One reading ends this lap and starts the next, so no time is lost between them.
    const double now = now_ms();
    const double seconds = (now - start_ms_) * 0.001;
    start_ms_ = now;
    return seconds;
}
