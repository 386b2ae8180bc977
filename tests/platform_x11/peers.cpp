// Peer processes of the integration tests: a window that reports what it receives, a window
// whose thread never takes its messages or takes them only after a while, a window that hands
// what it receives on to another process, a sender, a message box.
#include "x11_test_env.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace x11_test {

namespace {

std::string out_file;
bool relaying = false;  // WM_COPYDATA goes on to the window named by its wParam

void report(const std::string& line) {
    std::ofstream out(out_file, std::ios::app);
    out << line << "\n";
}

std::string hex(const unsigned char* data, DWORD size) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (DWORD i = 0; i < size; ++i) {
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 15]);
    }
    return s.empty() ? "-" : s;
}

LRESULT peer_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        report("copydata " + std::to_string(cds->dwData) + " " + std::to_string(wparam) + " " +
               hex(static_cast<const unsigned char*>(cds->lpData), cds->cbData));
        if (relaying) {
            COPYDATASTRUCT on = *cds;
            report("relayed " + std::to_string(SendMessageW(static_cast<HWND>(wparam), WM_COPYDATA, 0,
                                                            reinterpret_cast<LPARAM>(&on))));
        }
        return 1234;
    }
    case WM_USER + 5: report("user " + std::to_string(wparam) + " " + std::to_string(lparam)); return 0;
    case WM_CLOSE:
        report("close");
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

HWND make_peer_window(const std::string& class_name, const std::string& title) {
    std::u16string cls = widen(class_name), text = widen(title);
    WNDCLASSW wc{};
    wc.lpfnWndProc = peer_proc;
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, cls.c_str(), text.c_str(), WS_VISIBLE, 200, 300, 120, 90, 0, 0, 0, nullptr);
    report("pid " + std::to_string(this_process()));
    report("hwnd " + std::to_string(hwnd));
    return hwnd;
}

int message_loop() {
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    report("exit");
    return 0;
}

}  // namespace

int run_peer(const std::vector<std::string>& args) {
    if (args.size() < 2)
        return 2;
    out_file = args[0];
    const std::string& mode = args[1];
    if (mode == "window" && args.size() >= 4) {
        make_peer_window(args[2], args[3]);
        return message_loop();
    }
    if (mode == "relay" && args.size() >= 3) {
        relaying = true;
        make_peer_window(args[2], "relay");
        return message_loop();
    }
    // Takes its messages only after the given seconds, as an instance that hung for a while.
    if (mode == "sleepy" && args.size() >= 4) {
        make_peer_window(args[2], "sleepy");
        std::this_thread::sleep_for(std::chrono::seconds(std::stoi(args[3])));
        report("awake");
        return message_loop();
    }
    // Sends the text (UTF-8 to UTF-16) to the first window of the class, waiting at most the
    // given milliseconds.
    if (mode == "send" && args.size() >= 5) {
        report("pid " + std::to_string(this_process()));
        const std::u16string text = widen(args[3]);
        COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size() * 2), const_cast<char16_t*>(text.data())};
        DWORD_PTR result = 0;
        const LRESULT ok = SendMessageTimeoutW(FindWindowW(widen(args[2]).c_str(), nullptr), WM_COPYDATA, 0,
                                               reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                               static_cast<UINT>(std::stoul(args[4])), &result);
        report("sent " + std::to_string(ok) + " " + std::to_string(result));
        return 0;
    }
    if (mode == "hung" && args.size() >= 3) {
        make_peer_window(args[2], "hung");
        std::this_thread::sleep_for(std::chrono::seconds(12));
        return 0;
    }
    if (mode == "msgbox" && args.size() >= 3) {
        report("pid " + std::to_string(this_process()));
        int r = MessageBoxW(0, u"Hello from the peer", widen(args[2]).c_str(), MB_OK);
        report("result " + std::to_string(r));
        return 0;
    }
    return 2;
}

}  // namespace x11_test
