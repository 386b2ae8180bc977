#pragma once
// One copy of each phone program runs on a device. A start first takes the program's named
// mutex (waiting at most 15 s), which serialises the starts of that program until the first
// one's window exists; it then looks for a top-level window of a running copy (a process of the
// same device program) and hands it the command line as WM_COPYDATA (UTF-16, no terminating
// zero). The copy that takes it shows the new line and comes to the front; the new start ends.
#include <string>

#include "platform/types.h"

class RunningCopy {
public:
    explicit RunningCopy(std::u16string device_path);
    ~RunningCopy();
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // True when a running copy took the command line; false when this start is the only copy
    // (it then holds the mutex until release).
    bool hand_over(const std::u16string& command_line);
    // Lets the next start look: called once this copy's window can be found.
    void release();

private:
    std::u16string device_path_;
    HANDLE mutex_ = 0;
};

// The command line a WM_COPYDATA from a later start carries.
std::u16string handed_command_line(LPARAM copy_data);
