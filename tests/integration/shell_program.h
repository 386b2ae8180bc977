#pragma once
// The shell program under Xvfb on a throw-away device copied from the build's device image:
// starting it with a word, reading the lock queue, the stylus on its window, its pixels read
// back, and the launches the phone's programs record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "demo_record.h"
#include "demo_screen.h"
#include "foundation/message_queue.h"
#include "platform/msgqueue.h"
#include "tests/support/temp_device.h"

inline constexpr int START_MS = 20000;
inline constexpr int SCREEN_WIDTH = 480;
inline constexpr int SCREEN_HEIGHT = 640;
inline const std::string SHELL_CLASS = "FacetorClass_Brisavel";

// A cell of the home page on the shipped skins: 60 x 80 design units shown x2, the middle of its
// icon face 64 pixels below the cell's top.
struct Cell {
    int column, row;
};
inline constexpr int CELL_WIDTH = 120;
inline constexpr int CELL_HEIGHT = 160;
inline constexpr int FACE_MIDDLE_Y = 64;
inline int face_x(int column) { return column * CELL_WIDTH + CELL_WIDTH / 2; }
inline int face_y(int row) { return row * CELL_HEIGHT + FACE_MIDDLE_Y; }
inline int face_x(Cell cell) { return face_x(cell.column); }
inline int face_y(Cell cell) { return face_y(cell.row); }

inline std::string host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string fold_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The base name of a launch record's program ("<time>\t<pid>\t<device path>\t<command line>").
inline std::string launched_program(const std::string& line) {
    const std::size_t first = line.find('\t');
    const std::size_t path = first == std::string::npos ? first : line.find('\t', first + 1);
    const std::size_t end = path == std::string::npos ? path : line.find('\t', path + 1);
    if (end == std::string::npos)
        return {};
    const std::string device_path = line.substr(path + 1, end - path - 1);
    const std::string file = device_path.substr(device_path.find_last_of('\\') + 1);
    return file.substr(0, file.rfind('.'));
}

class ShellProgramTest : public testing::Test {
protected:
    using Screen = std::vector<X11Session::Rgb>;

    // Which skins the device holds: only the test skin, whose knob the slides know, or the
    // skins and languages the device image ships.
    enum class Skins { Test, Shipped };

    explicit ShellProgramTest(Skins skins = Skins::Test) : device_(TempDevice::Source::BuildDevice), skins_(skins) {}

    void SetUp() override {
        if (!x_.ok())
            GTEST_SKIP() << "no X display";
        if (skins_ == Skins::Test)
            install_test_skin();
        MSGQUEUEOPTIONS options = lock_queue_options(true);
        queue_ = CreateMsgQueue(LOCK_QUEUE_NAME, &options);
        ASSERT_NE(queue_, 0u);
    }
    void TearDown() override {
        if (!x_.ok())
            return;
        close_programs();
        for (unsigned long window : x_.windows_of_class(SHELL_CLASS))
            x_.request_close(window);
        for (auto& run : runs_)
            if (run.valid())
                run.wait();
        if (queue_ != 0)
            CloseMsgQueue(queue_);
    }
    void install_test_skin() {
        std::filesystem::remove_all(device_.host_path(u"\\Program Files\\Brisavel\\skins"));
        for (const char* file : {"shell.skin", "english.lng"}) {
            const std::string bytes = host_file(std::string(ORV_SHELL_SKIN_DIR) + "/" + file);
            ASSERT_FALSE(bytes.empty()) << file;
            const std::u16string below =
                std::string(file) == "shell.skin" ? u"\\skins\\bin\\shell.skin" : u"\\english.lng";
            ASSERT_TRUE(device_.write_file(u"\\Program Files\\Brisavel" + below, bytes));
        }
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
    // Starts the shell with "run" and waits until its first frame is on the screen: the window
    // is mapped at the phone's size, all of one color, before the shell has laid out its forms,
    // and a tap that comes then finds no icon.
    void start_shell() {
        start("run");
        window_ = shell_window();
        ASSERT_NE(window_, 0u);
        ASSERT_TRUE(wait_until([&] { return drawn(screen()); }, START_MS)) << "the shell drew nothing";
        settle();
    }
    // Asks the shell to close and waits for its end; false when it did not end in time.
    bool stop_shell() {
        for (unsigned long window : x_.windows_of_class(SHELL_CLASS))
            x_.request_close(window);
        return wait_for_end();
    }
    // Waits for the last start to end; false when it did not end in time.
    bool wait_for_end() {
        return runs_.empty() || runs_.back().wait_for(std::chrono::milliseconds(START_MS)) == std::future_status::ready;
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
        const int y = SCREEN_HEIGHT - 16 - 20;  // the knob's middle, 16 pixels above the bottom
        stylus_.move(window, 28, y);
        stylus_.button(true);
        for (int x = 28; x <= to_x; x += 12) {
            stylus_.move(window, x, y);
            sleep_ms(20);
        }
        stylus_.button(false);
    }
    // Presses the stylus on the shell's window for hold_ms, then lifts it.
    void tap(int x, int y, int hold_ms = 60) {
        x_.raise(window_);
        stylus_.move(window_, x, y);
        stylus_.button(true);
        sleep_ms(hold_ms);
        stylus_.button(false);
        sleep_ms(100);
    }
    // The shell window's pixels, or none while it is not at the phone's size.
    Screen screen() {
        int width = 0, height = 0;
        Screen pixels = x_.read_pixels(window_, width, height);
        if (width != SCREEN_WIDTH || height != SCREEN_HEIGHT)
            pixels.clear();
        return pixels;
    }
    // The shell window's pixel as 5-6-5; 0 when the window cannot be read at the phone's size.
    std::uint16_t pixel(unsigned long window, int x, int y) {
        int width = 0, height = 0;
        const Screen pixels = x_.read_pixels(window, width, height);
        if (width != SCREEN_WIDTH || height != SCREEN_HEIGHT)
            return 0;
        return pack(pixels[static_cast<std::size_t>(y * width + x)]);
    }
    // Waits until two reads a frame apart agree below the status bar: animations are over.
    void settle() {
        Screen last = screen();
        wait_until(
            [&] {
                sleep_ms(150);
                Screen now = screen();
                const bool same = differing(last, now, 0, SCREEN_WIDTH, 40, 560) == 0;
                last = std::move(now);
                return same;
            },
            5000);
    }
    // How many pixels of the box differ between two screens (all of them when one is missing).
    static int differing(const Screen& a, const Screen& b, int x0, int x1, int y0, int y1) {
        if (a.size() != b.size() || a.empty())
            return (x1 - x0) * (y1 - y0);
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const X11Session::Rgb& p = a[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
                const X11Session::Rgb& q = b[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
                count += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return count;
    }
    // The stylus on the shell, which first takes the focus back from the programs that took it.
    void press(int x, int y) {
        x_.focus(window_);
        tap(x, y);
    }
    void press_and_settle(int x, int y) {
        press(x, y);
        settle();
    }
    // A long press on (x, y) starts drag mode and picks the icon there up; the stylus, still
    // down, then carries it along the row to to_x.
    void pick_up_and_carry(int x, int y, int to_x) {
        x_.raise(window_);
        stylus_.move(window_, x, y);
        stylus_.button(true);
        sleep_ms(1000);  // drag mode after half a second, the icon picked up on the next frame
        for (; x <= to_x; x += 10) {
            stylus_.move(window_, x, y);
            sleep_ms(20);
        }
    }
    // Lifts the stylus, which drops the carried icon, and ends drag mode with Return.
    void drop_and_end_drag_mode() {
        stylus_.button(false);
        settle();
        x_.focus(window_);
        x_.key(XK_Return);
        settle();
    }
    // How many pixels differ between two square boxes of one screen, around a and around b.
    static int boxes_differing(const Screen& screen, int ax, int ay, int bx, int by, int half) {
        if (screen.empty())
            return -1;
        int count = 0;
        for (int dy = -half; dy < half; ++dy)
            for (int dx = -half; dx < half; ++dx) {
                const X11Session::Rgb& p = screen[static_cast<std::size_t>((ay + dy) * SCREEN_WIDTH + ax + dx)];
                const X11Session::Rgb& q = screen[static_cast<std::size_t>((by + dy) * SCREEN_WIDTH + bx + dx)];
                count += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return count;
    }
    unsigned long shell_window() {
        const unsigned long window = x_.wait_for_window(SHELL_CLASS, START_MS);
        EXPECT_NE(window, 0u);
        return window;
    }

    // The lines of the device's launch record.
    std::vector<std::string> launches() const {
        std::vector<std::string> lines;
        std::istringstream in(device_.read_file(u"\\Temp\\launches.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Waits for the launch record after the first `seen`, then closes the program's window,
    // which the phone's programs put over the shell, classed by the program's base name.
    std::string next_launch(std::size_t seen) {
        const std::string line = launch_after(seen);
        if (line.empty())
            return {};
        const std::string window_class = launched_program(line);
        if (x_.wait_for_window(window_class, START_MS) != 0)
            started_.push_back(window_class);
        close_programs();
        return line;
    }
    // The launch record after the first `seen`, once it is there; empty after the time-out.
    std::string launch_after(std::size_t seen) {
        if (!wait_until([&] { return launches().size() > seen; }, START_MS))
            return {};
        return launches()[seen];
    }
    // The process of a launch record, or 0.
    static int launched_pid(const std::string& line) {
        const std::size_t first = line.find('\t');
        return first == std::string::npos ? 0 : std::atoi(line.c_str() + first + 1);
    }
    // The message boxes (the control panel's applet windows among them) of one process.
    std::vector<unsigned long> boxes_of(int pid) {
        std::vector<unsigned long> boxes;
        for (unsigned long window : x_.windows_of_class("Dialog"))
            if (pid != 0 && x_.pid_of(window) == pid)
                boxes.push_back(window);
        return boxes;
    }
    // As next_launch, for a program that shows a message box rather than a window of its own:
    // the box is closed and gone before this returns.
    std::string next_boxed_launch(std::size_t seen) {
        const std::string line = launch_after(seen);
        if (line.empty())
            return {};
        const int pid = launched_pid(line);
        wait_until([&] { return !boxes_of(pid).empty(); }, START_MS);
        for (unsigned long box : boxes_of(pid))
            x_.request_close(box);
        wait_until([&] { return boxes_of(pid).empty(); }, START_MS);
        return line;
    }
    void close_programs() {
        for (const std::string& window_class : started_) {
            for (unsigned long window : x_.windows_of_class(window_class))
                x_.request_close(window);
            wait_until([&] { return x_.windows_of_class(window_class).empty(); }, START_MS);
        }
        started_.clear();
    }

    TempDevice device_;
    Skins skins_;
    ScreenTurn turn_;
    X11Session x_;
    Stylus stylus_;
    HANDLE queue_ = 0;
    unsigned long window_ = 0;
    std::vector<std::string> started_;
    std::vector<std::future<int>> runs_;
};
