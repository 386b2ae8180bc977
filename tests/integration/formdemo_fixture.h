#pragma once
// The fixture of the tests that start the demo program: its windows, its record and the starts
// that a test leaves running.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "formdemo_process.h"
#include "x11_session.h"

constexpr int START_MS = 20000;
// How long an input or a handed-over line may take to show, with the whole suite running at once.
constexpr int EVENT_MS = 15000;

class FormDemo : public testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok())
            GTEST_SKIP() << "no X display";
    }

    // A test that stopped early still ends the programs it started, so that they do not run
    // on until their time is up.
    void TearDown() override {
        for (int pid : stopped_)
            ::kill(pid, SIGCONT);
        if (running_class_.empty())
            return;
        for (unsigned long window : x_.windows_of_class(running_class_))
            x_.request_close(window);
    }

    // Starts the first instance and waits for its window.
    unsigned long start_first(DemoProcesses& demo) {
        running_class_ = demo.window_class();
        first_ = demo.start("run");
        const unsigned long window = x_.wait_for_window(demo.window_class(), START_MS);
        EXPECT_NE(window, 0u) << "no window of class " << demo.window_class();
        EXPECT_TRUE(demo.wait_for_line("ready", START_MS));
        return window;
    }

    // Closes the first instance as the window manager would and collects its exit code.
    void close_first(DemoProcesses& demo, unsigned long window) {
        x_.request_close(window);
        ASSERT_EQ(first_.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(first_.get(), 0);
        EXPECT_TRUE(demo.wait_for_line("query_close", 1000));
    }

    std::vector<std::string> lines_starting(DemoProcesses& demo, const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : demo.lines())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    // Stops the process of a window (SIGSTOP) as a hung instance; TearDown lets it go on.
    int stop_process_of(unsigned long window) {
        const int pid = x_.pid_of(window);
        EXPECT_GT(pid, 0) << "the window tells no process";
        if (pid > 0 && ::kill(pid, SIGSTOP) == 0)
            stopped_.push_back(pid);
        return pid;
    }
    // Starts the first instance and stops it as a hung one: its process id (0 on failure).
    int start_first_hung(DemoProcesses& demo, unsigned long& window) {
        window = start_first(demo);
        return window ? stop_process_of(window) : 0;
    }
    void resume(int pid) {
        ::kill(pid, SIGCONT);
        std::erase(stopped_, pid);
    }

    ScreenTurn turn_;
    X11Session x_;
    std::string running_class_;
    std::future<int> first_;
    std::vector<std::future<int>> starts_;  // members: they wait for their process when they go
    std::vector<int> stopped_;
};
