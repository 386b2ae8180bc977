// Test main: peers run their mode; the tests themselves get a private Xvfb (never the user's
// display).
#include "x11_test_env.h"

#include "platform/device.h"
#include "platform/window/input_injection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string xvfb_pid;

std::string read_first_line(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// ORV_TEST_WINDOW_MANAGER names a window manager to run on the private display ("openbox"), so
// that the paths for a managed desktop (reparented windows, _NET_ACTIVE_WINDOW, iconify) are
// tried too. The tests wait until it announces itself.
void start_window_manager() {
    const char* wm = std::getenv("ORV_TEST_WINDOW_MANAGER");
    if (!wm || !*wm)
        return;
    if (std::system((std::string(wm) + " >/dev/null 2>&1 &").c_str()) != 0)
        return;
    for (int i = 0; i < 100 && !input_injection::window_manager_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Xvfb chooses a free display itself (-displayfd), so that test processes started side by side
// never end up on one server; it ends with its last client (-terminate), also after a crash.
bool start_private_display() {
    auto dir = std::filesystem::temp_directory_path();
    auto tag = std::to_string(x11_test::this_process());
    auto number_file = dir / ("orv_xvfb_" + tag + ".display"), pid_file = dir / ("orv_xvfb_" + tag + ".pid");
    std::filesystem::remove(number_file);
    const char* screen = std::getenv("ORV_TEST_SCREEN");  // another depth: "480x640x24"
    std::string cmd = "Xvfb -displayfd 3 -screen 0 " + std::string(screen ? screen : "480x640x16") +
                      " -nolisten tcp -terminate 3>'" + number_file.string() + "' >/dev/null 2>&1 & echo $! > '" +
                      pid_file.string() + "'";
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::string number;
    for (int i = 0; i < 200 && number.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        number = read_first_line(number_file);
    }
    xvfb_pid = read_first_line(pid_file);
    std::filesystem::remove(number_file);
    std::filesystem::remove(pid_file);
    if (number.empty())
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("ORVANE_HEADLESS");
    start_window_manager();
    return true;
}

void stop_private_display() {
    if (!xvfb_pid.empty())
        std::system(("kill " + xvfb_pid + " 2>/dev/null").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--peer") == 0)
        return x11_test::run_peer(std::vector<std::string>(argv + 2, argv + argc));
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // A throw-away device for this process and its peers.
    auto root = std::filesystem::temp_directory_path() / ("orv_x11_test_" + std::to_string(x11_test::this_process()));
    std::filesystem::create_directories(root);
    device_set_root(root.string());
    if (!start_private_display()) {
        std::fprintf(stderr, "no X server could be started (is Xvfb installed?)\n");
        return 1;
    }
    int result = RUN_ALL_TESTS();
    stop_private_display();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return result;
}
