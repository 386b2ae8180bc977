#pragma once
// Starts the demo program as separate processes on a throw-away device and reads what it
// wrote down.
#include <filesystem>
#include <future>
#include <string>
#include <vector>

class DemoProcesses {
public:
    // A fresh device and record file for one test; name is the application name to use.
    explicit DemoProcesses(const std::string& name);
    ~DemoProcesses();

    const std::string& name() const { return name_; }
    std::string window_class() const { return "FacetorClass_" + name_; }

    // Starts one process with the command line (one argument); the future gives its exit code.
    // It is killed after the given seconds at the latest.
    std::future<int> start(const std::string& command_line, bool dialog = false, int seconds = 60);
    // Later starts stay in windowed mode.
    void set_windowed() { windowed_ = true; }
    // The record file's lines.
    std::vector<std::string> lines() const;
    // Waits until a line equal to text is in the record.
    bool wait_for_line(const std::string& text, int timeout_ms) const;

private:
    std::string name_;
    std::filesystem::path root_;
    std::filesystem::path record_;
    bool windowed_ = false;
};

constexpr int EXIT_HANDED_OVER = 10;
