#pragma once
// Seconds as a double from the system tick counter. Across a wrap of the counter a reading is
// negative; callers clamp what they are given.

class Stopwatch {
public:
    Stopwatch();
    void restart();
    double elapsed() const;
    // The elapsed time; restarts.
    double lap();

private:
    double start_ms_;
};
