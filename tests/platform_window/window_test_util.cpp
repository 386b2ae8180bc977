/*
 * Gives the window tests a class whose procedure records the messages it gets, with helpers that
 * create such windows and empty the queue. The recorder is shared by all threads and guarded by a
 * mutex, since a window's procedure runs on the thread that owns it. Tests clear it, act and then
 * read it, and reading empties it. A global environment gives each process its own temporary
 * device folder.
 */
#include "window_test_util.h"

#include "platform/device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

// The link /proc/self reads as the number of the calling process.
DWORD this_process_id() { return static_cast<DWORD>(std::stoul(std::filesystem::read_symlink("/proc/self").string())); }

namespace {
// Every test process works on a throw-away device (the screen settings live in its registry).
class ThrowAwayDevice : public testing::Environment {
public:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("orv_window_test_" + std::to_string(this_process_id()));
        std::filesystem::create_directories(root_);
        device_set_root(root_.string());
    }
    void TearDown() override {
        // With an error code, a removal that fails does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::filesystem::path root_;
};
// Registered while statics are set up, before the tests run; the test framework owns and deletes
// the object.
testing::Environment* const throw_away_device = testing::AddGlobalTestEnvironment(new ThrowAwayDevice);
}  // namespace

Recorder& Recorder::get() {
    static Recorder r;
    return r;
}

void Recorder::add(const Seen& s) {
    std::lock_guard<std::mutex> l(mutex_);
    seen_.push_back(s);
}

std::vector<Seen> Recorder::take() {
    std::lock_guard<std::mutex> l(mutex_);
    std::vector<Seen> out;
    out.swap(seen_);
    return out;
}

std::vector<UINT> Recorder::messages(UINT only_above) {
    std::vector<UINT> out;
    for (const Seen& s : take())
        if (s.message >= only_above)
            out.push_back(s.message);
    return out;
}

void Recorder::clear() { take(); }

LRESULT this_thread_tag() { return static_cast<LRESULT>(std::hash<std::thread::id>()(std::this_thread::get_id())); }

static LRESULT recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Recorder::get().add(Seen{hwnd, message, wparam, lparam});
    if (message == WM_USER + 100)
        return this_thread_tag();
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LPCWSTR recording_class() {
    // A static initializer runs once even with several threads, so the class is not registered
    // twice.
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = u"Recording";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return u"Recording";
}

HWND make_window(DWORD style, HWND parent, LPCWSTR title) {
    return CreateWindowExW(0, recording_class(), title, style, 0, 0, 100, 80, parent, 0, 0, nullptr);
}

std::vector<UINT> drain() {
    std::vector<UINT> taken;
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
        taken.push_back(msg.message);
        // A quit is listed but not dispatched, and what is queued behind it stays for the next
        // call.
        if (msg.message == WM_QUIT)
            break;
        DispatchMessageW(&msg);
    }
    return taken;
}
