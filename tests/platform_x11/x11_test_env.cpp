/*
 * Launches further copies of the running test binary as background peers, reads back what they
 * report, and keeps the calling thread's messages moving meanwhile. A Peer owns one report file:
 * its constructor passes the path to the child, and wait_for reads the whole file again on each
 * round of pump_until until the key turns up. Because waiting also dispatches messages, windows of
 * the test process can answer while a peer is awaited.
 */
#include "x11_test_env.h"

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace x11_test {

namespace {

std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::atomic<int> peer_counter{0};

}  // namespace

DWORD this_process() { return static_cast<DWORD>(std::stoul(fs::read_symlink("/proc/self").string())); }

std::u16string widen(const std::string& s) { return from_utf8(s); }

std::string narrow(const std::u16string& s) { return to_utf8(s); }

Peer::Peer(const std::vector<std::string>& args) {
    file_ = (fs::temp_directory_path() /
             ("orv_peer_" + std::to_string(this_process()) + "_" + std::to_string(peer_counter++) + ".txt"))
                .string();
    // A leftover file of an earlier process with the same pid would otherwise answer for this
    // peer.
    fs::remove(file_);
    std::string cmd = quote(self_path()) + " --peer " + quote(file_);
    for (const auto& a : args)
        cmd += " " + quote(a);
    cmd += " >/dev/null 2>&1 &";
    // The trailing & lets the shell return at once, so 0 does not show that the peer itself
    // started.
    int r = std::system(cmd.c_str());
    EXPECT_EQ(r, 0);
}

Peer::~Peer() {
    std::error_code ec;
    fs::remove(file_, ec);
}

std::vector<std::string> Peer::lines() {
    std::ifstream in(file_);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

bool Peer::has_line(const std::string& wanted) {
    for (const auto& l : lines())
        if (l == wanted)
            return true;
    return false;
}

std::string Peer::wait_for(const std::string& key, int timeout_ms) {
    std::string found;
    pump_until(
        [&] {
            for (const auto& l : lines()) {
                if (l.rfind(key + " ", 0) == 0 || l == key) {
                    // A bare key gives "-", which keeps the empty string free to mean a time-out.
                    found = l.size() > key.size() ? l.substr(key.size() + 1) : std::string("-");
                    return true;
                }
            }
            return false;
        },
        timeout_ms);
    return found;
}

void pump_for(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    do {
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

}  // namespace x11_test
