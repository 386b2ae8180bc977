#pragma once
// A test device with the background companion and a stand-in of the shell installed, driven as
// the phone would be: programs started as real processes, the device console, codes written into
// the lock queue, and strokes drawn on the display with XTEST. Everything it starts is ended when
// it goes.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_device.h"
#include "x11_session.h"

class WakewardSystem {
public:
    WakewardSystem();
    ~WakewardSystem();
    WakewardSystem(const WakewardSystem&) = delete;
    WakewardSystem& operator=(const WakewardSystem&) = delete;

    const std::string& root() const { return device_.root(); }

    struct Output {
        int code;
        std::string text;
    };
    // devicectl with the arguments (shell words), bounded; programs it starts get no pipe.
    Output devicectl(const std::string& arguments, const std::string& environment = "");
    // Wakeward.exe with the command line; waits for its end (bounded) unless in the background.
    int wakeward(const std::string& command_line, bool background = false, const std::string& environment = "");
    // As many starts of Wakeward.exe without arguments as asked, all at once, in the background.
    void wakewards_together(int count);
    // The shell stand-in with the command line, in the background.
    void shell(const std::string& command_line, const std::string& environment = "");
    // A phone program of the device (a device path below the root, "Windows/cprog.exe").
    void program(const std::string& relative_path, const std::string& command_line,
                 const std::string& environment = "");

    // Writes one code into the lock queue; false when no reader took it.
    bool send(int code);

    // The running processes whose program is the device file (relative to the root).
    std::vector<int> processes(const std::string& relative_path) const;
    int wakewards() const { return static_cast<int>(processes(WAKEWARD).size()); }
    int shells() const { return static_cast<int>(processes(SHELL).size()); }

    // The shell stand-in's record and Wakeward's log, as lines.
    std::vector<std::string> shell_lines() const;
    std::string wakeward_log() const;
    // Waits until the text stands in the log (after the given offset); its offset, or npos.
    std::size_t wait_for_log(const std::string& text, std::size_t from = 0, int timeout_ms = 15000) const;
    // Waits until the shell's record holds the line (at or after index from); its index or -1.
    int wait_for_shell_line(const std::string& line, int from = 0, int timeout_ms = 15000) const;

    static constexpr const char* WAKEWARD = "Program Files/Brisavel/Wakeward.exe";
    static constexpr const char* SHELL = "Program Files/Brisavel/Brisavel.exe";

private:
    std::string environment() const;
    void end_everything();

    TempDevice device_;
    int outputs_ = 0;
};

// The pointer on the display, driven with XTEST in screen coordinates.
class Stylus {
public:
    Stylus();
    ~Stylus();
    Stylus(const Stylus&) = delete;
    Stylus& operator=(const Stylus&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Presses at the first point, moves through the others in steps of a few pixels, releases at
    // the last.
    void stroke(const std::vector<std::pair<int, int>>& points);

private:
    void* display_ = nullptr;
};
