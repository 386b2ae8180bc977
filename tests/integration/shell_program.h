#pragma once
// The shell program under Xvfb on a throw-away device with the shell's test skin: starting it
// with a word, reading the lock queue, sliding the lock knob and reading pixels back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "demo_record.h"
#include "demo_screen.h"
#include "foundation/message_queue.h"
#include "platform/msgqueue.h"
#include "tests/support/temp_device.h"

inline constexpr int START_MS = 20000;
inline const std::string SHELL_CLASS = "FacetorClass_Brisavel";

inline std::string host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ShellProgramTest : public testing::Test {
protected:
    ShellProgramTest() : device_(TempDevice::Source::BuildDevice) {}

    void SetUp() override {
        if (!x_.ok())
            GTEST_SKIP() << "no X display";
        // Only the test skin, whose knob the slides know.
        std::filesystem::remove_all(device_.host_path(u"\\Program Files\\Brisavel\\skins"));
        for (const char* file : {"shell.skin", "english.lng"}) {
            const std::string bytes = host_file(std::string(ORV_SHELL_SKIN_DIR) + "/" + file);
            ASSERT_FALSE(bytes.empty()) << file;
            const std::u16string below =
                std::string(file) == "shell.skin" ? u"\\skins\\bin\\shell.skin" : u"\\english.lng";
            ASSERT_TRUE(device_.write_file(u"\\Program Files\\Brisavel" + below, bytes));
        }
        MSGQUEUEOPTIONS options = lock_queue_options(true);
        queue_ = CreateMsgQueue(LOCK_QUEUE_NAME, &options);
        ASSERT_NE(queue_, 0u);
    }
    void TearDown() override {
        for (unsigned long window : x_.windows_of_class(SHELL_CLASS))
            x_.request_close(window);
        for (auto& run : runs_)
            if (run.valid())
                run.wait();
        if (queue_ != 0)
            CloseMsgQueue(queue_);
    }

    // Starts the shell program with one word; the future gives its exit code.
    std::future<int>& start(const std::string& word) {
        const std::string program = device_.host_path(u"\\Program Files\\Brisavel\\Brisavel.exe");
        const std::string command = "timeout -s KILL 60 " + shell_word(program) + " " + shell_word(word);
        runs_.push_back(std::async(std::launch::async, [command] {
            const int status = std::system(command.c_str());
            return status < 0 ? -1 : (status >> 8) & 0xFF;
        }));
        return runs_.back();
    }
    // The next code of the lock queue, or -1 after the time-out.
    int next_code(int timeout_ms) {
        BYTE buffer[LOCK_QUEUE_MAX_MESSAGE_BYTES] = {};
        DWORD size = 0;
        DWORD flags = 0;
        if (!ReadMsgQueue(queue_, buffer, sizeof buffer, &size, static_cast<DWORD>(timeout_ms), &flags))
            return -1;
        return size == 1 ? buffer[0] : -1;
    }
    // Slides the knob from its rest to x, in steps, then lifts the stylus.
    void slide_knob(unsigned long window, int to_x) {
        x_.raise(window);
        const int y = 640 - 16 - 20;  // the knob's middle, 16 pixels above the bottom
        stylus_.move(window, 28, y);
        stylus_.button(true);
        for (int x = 28; x <= to_x; x += 12) {
            stylus_.move(window, x, y);
            sleep_ms(20);
        }
        stylus_.button(false);
    }
    // The shell window's pixel as 5-6-5; 0 when the window cannot be read at the phone's size.
    std::uint16_t pixel(unsigned long window, int x, int y) {
        int width = 0, height = 0;
        const std::vector<X11Session::Rgb> pixels = x_.read_pixels(window, width, height);
        if (width != 480 || height != 640)
            return 0;
        return pack(pixels[static_cast<std::size_t>(y * width + x)]);
    }
    unsigned long shell_window() {
        const unsigned long window = x_.wait_for_window(SHELL_CLASS, START_MS);
        EXPECT_NE(window, 0u);
        return window;
    }

    TempDevice device_;
    ScreenTurn turn_;
    X11Session x_;
    Stylus stylus_;
    HANDLE queue_ = 0;
    std::vector<std::future<int>> runs_;
};
