#pragma once
// The test's own connection to the X server: finding a program's window by its class, reading
// its pixels back and driving it with XTEST as a person would.
#include <cstdint>
#include <string>
#include <vector>

class X11Session {
public:
    X11Session();  // connects to $DISPLAY; ok() tells whether that worked
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool ok() const { return display_ != nullptr; }

    // Top-level windows (children of the root) whose WM_CLASS names the class.
    std::vector<unsigned long> windows_of_class(const std::string& class_name);
    // Waits until a mapped window of the class exists; 0 after the time-out.
    unsigned long wait_for_window(const std::string& class_name, int timeout_ms);
    std::string title(unsigned long window);

    struct Rgb {
        int r, g, b;
    };
    // The window's pixels as 8-bit channels, row by row; empty when they cannot be read.
    std::vector<Rgb> read_pixels(unsigned long window, int& width, int& height);

    // Pointer and keys through XTEST, in window coordinates.
    void click(unsigned long window, int x, int y);
    // Puts the window on top of every other (other tests' windows share the screen).
    void raise(unsigned long window);
    void key(unsigned long keysym);
    void focus(unsigned long window);
    // The window manager's close request (WM_DELETE_WINDOW).
    void request_close(unsigned long window);
    void sync();

    // The process that owns a window, as its _NET_WM_PID tells; 0 when it does not tell.
    int pid_of(unsigned long window);
    // Raw X messages and properties, as any client may send them.
    unsigned long atom(const std::string& name);
    void send_client_message(unsigned long window, const std::string& type, int format, const long (&data)[5]);
    void set_property(unsigned long window, const std::string& name, const std::string& type,
                      const std::vector<unsigned char>& bytes);
    // An unmapped window of this session, destroyed with it.
    unsigned long create_window();

private:
    void* display_ = nullptr;
};

// Tests that drive the shared screen take turns: one holder per display at a time.
class ScreenTurn {
public:
    ScreenTurn();
    ~ScreenTurn();
    ScreenTurn(const ScreenTurn&) = delete;
    ScreenTurn& operator=(const ScreenTurn&) = delete;

private:
    std::string path_;
};

// Whether the pixels read back hold more than one color: a window is mapped, all of its
// background, before its program first draws it.
bool drawn(const std::vector<X11Session::Rgb>& pixels);

// Waits until the predicate holds, polling; false after the time-out.
template <class Pred>
bool wait_until(Pred pred, int timeout_ms);
void sleep_ms(int ms);

template <class Pred>
bool wait_until(Pred pred, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        if (pred())
            return true;
        sleep_ms(20);
    }
    return pred();
}
