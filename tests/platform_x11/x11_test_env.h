#pragma once
// Integration tests on a private X server: each test process starts its own Xvfb (input and
// focus are global to a display, so tests running side by side must not share one), and peer
// processes are this same program started with "--peer".
#include "platform/window/window.h"

#include <chrono>
#include <string>
#include <vector>

namespace x11_test {

// Runs a peer mode; the answer is the exit code.
int run_peer(const std::vector<std::string>& args);

// A peer process: writes its lines to a file of its own, which the test reads.
class Peer {
public:
    explicit Peer(const std::vector<std::string>& args);
    ~Peer();
    // The value after "key " on the first line that starts with it; empty after the time-out.
    std::string wait_for(const std::string& key, int timeout_ms = 10000);
    bool has_line(const std::string& line);
    std::vector<std::string> lines();

private:
    std::string file_;
};

// Takes and dispatches messages for about ms milliseconds.
void pump_for(int ms);
// Pumps until the condition holds or the time runs out.
template <class F>
bool pump_until(F condition, int timeout_ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        pump_for(10);
    }
    return condition();
}

DWORD this_process();
std::u16string widen(const std::string& s);
std::string narrow(const std::u16string& s);

}  // namespace x11_test
