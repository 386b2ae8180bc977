#include "foundation/locks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/stopwatch.h"

namespace {

TEST(CriticalSection, RecursiveAndExclusive) {
    CriticalSection section;
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                ScopedLock outer(section);
                ScopedLock inner(section);  // the owner may enter again
                // A plain read and write, which the lock alone protects; without it two threads
                // could store the same value.
                shared = shared + 1;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, 40000);
}

TEST(AtomicCount, ReturnsTheNewValue) {
    LONG counter = 0;
    EXPECT_EQ(atomic_increment(counter), 1);
    EXPECT_EQ(atomic_increment(counter), 2);
    // Leaves the counter at 1, so the 40000 increments below must end at 40001.
    EXPECT_EQ(atomic_decrement(counter), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                atomic_increment(counter);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 40001);
}

TEST(Stopwatch, MeasuresSecondsAndLapRestarts) {
    // Bounds from tick counts read around the stopwatch, so that a slow machine cannot fail it.
    const DWORD built = tick_count();
    Stopwatch watch;
    const double first = watch.elapsed();
    EXPECT_GE(first, 0.0);
    // The tick count was read before the watch was built, so this difference spans at least the
    // measured time.
    EXPECT_LE(first, (tick_count() - built) * 0.001);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Read after the first sleep and before the lap. A watch that still counted from its start
    // would exceed the later bound by about 60 ms.
    const DWORD lapped = tick_count();
    const double lap = watch.lap();
    // One millisecond below the sleep, as room for tick rounding.
    EXPECT_GE(lap, 0.059);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double since = watch.elapsed();
    EXPECT_GE(since, 0.029);
    EXPECT_LE(since, (tick_count() - lapped) * 0.001);  // counted from the lap, not the start
    DWORD ticks = 0;
    read_tick_count(ticks);
    EXPECT_LE(ticks, tick_count());
}

TEST(DeleteBuffer, FreesAndClears) {
    auto buffer = std::make_unique<int[]>(4);
    delete_buffer(buffer);
    EXPECT_EQ(buffer, nullptr);
}

}  // namespace
