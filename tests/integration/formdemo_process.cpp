/*
 * Runs the demo program in child processes around one temporary directory, which is both their
 * device root and the home of their record file. start() passes the paths and the name through the
 * environment of a shell command, and lines() reads the record afresh on every call, so
 * wait_for_line() polls a file that the processes are still appending to. Starts made from one
 * object share the name and can therefore find each other as instances.
 */
#include "formdemo_process.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "demo_record.h"
#include "x11_session.h"

DemoProcesses::DemoProcesses(const std::string& name) {
    std::random_device random;
    // The suffix keeps tests running at the same time apart, since both the window class and the
    // directory derive from the name.
    name_ = name + std::to_string(random() % 1000000);
    root_ = std::filesystem::temp_directory_path() / ("orv-formdemo-" + name_);
    std::filesystem::create_directories(root_ / ".system");
    std::filesystem::create_directories(root_ / "Temp");
    record_ = root_ / "record.txt";
}

DemoProcesses::~DemoProcesses() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

std::future<int> DemoProcesses::start(const std::string& command_line, bool dialog, int seconds) {
    std::string command = "ORVANE_DEVICE_ROOT=" + shell_word(root_.string()) +
                          " ORV_FORMDEMO_NAME=" + shell_word(name_) +
                          " ORV_FORMDEMO_RECORD=" + shell_word(record_.string());
    if (dialog)
        command += " ORV_FORMDEMO_DIALOG=1";
    if (windowed_)
        command += " ORV_FORMDEMO_WINDOWED=1";
    // Bounded, so that a start that hangs cannot hang the test.
    command += " timeout -s KILL " + std::to_string(seconds) + " " + shell_word(FORMDEMO_PATH) + " " +
               shell_word(command_line);
    // The command is captured by value, so the thread needs nothing of this object. A future
    // dropped early blocks until its process ends.
    return std::async(std::launch::async, [command] {
        const int status = std::system(command.c_str());
        // The exit code sits in bits 8 to 15 of the wait status: 2560 gives 10.
        return status < 0 ? -1 : (status >> 8) & 0xFF;
    });
}

std::vector<std::string> DemoProcesses::lines() const {
    std::vector<std::string> result;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

bool DemoProcesses::wait_for_line(const std::string& text, int timeout_ms) const {
    return wait_until(
        [&] {
            for (const std::string& line : lines())
                if (line == text)
                    return true;
            return false;
        },
        timeout_ms);
}
