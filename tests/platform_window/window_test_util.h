#pragma once
// A window class that records every message its windows receive.
#include "platform/window/window.h"

#include <mutex>
#include <string>
#include <vector>

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

class Recorder {
public:
    static Recorder& get();
    void add(const Seen& s);
    std::vector<Seen> take();
    std::vector<UINT> messages(UINT only_above = 0);
    void clear();

private:
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

// A value that tells threads apart, and this process's id.
LRESULT this_thread_tag();
DWORD this_process_id();

// Registers (once) and returns the name of a recording class; its procedure answers
// WM_USER + 100 with this_thread_tag() of the calling thread and otherwise DefWindowProcW.
LPCWSTR recording_class();
HWND make_window(DWORD style = 0, HWND parent = 0, LPCWSTR title = u"test");
// Takes every waiting message with PeekMessageW and dispatches it; answers the messages taken.
std::vector<UINT> drain();
