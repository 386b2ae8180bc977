#pragma once
// The programs with a visible, titled top-level window, as the device services' task list
// lists them (the same excluded and non-closable classes), without their icons: what closing the
// program in front needs until Wakeward uses that list itself.
#include <string>
#include <vector>

#include "platform/types.h"

class RunningTasks {
public:
    struct Task {
        HWND window;
        DWORD process_id;
        bool closable;
    };

    void refresh();
    int size() const { return static_cast<int>(tasks_.size()); }
    HWND window(int index) const;
    // Asks the task's program to close its window; false outside the list or when not closable.
    bool close(int index);

private:
    static BOOL add_window(HWND window, LPARAM self);

    std::vector<Task> tasks_;
};
