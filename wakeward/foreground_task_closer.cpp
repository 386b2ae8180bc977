#include "wakeward/foreground_task_closer.h"

#include "platform/window.h"

void ForegroundTaskCloser::close_foreground() {
    tasks_.refresh();
    const HWND foreground = GetForegroundWindow();
    for (int i = 0; i < tasks_.size(); ++i)
        if (tasks_.window(i) == foreground)
            tasks_.close(i);
}
