#include "wakeward/foreground_task_closer.h"

#include "platform/window/window.h"

void ForegroundTaskCloser::close_foreground() {
    tasks_.refresh();
    const HWND foreground = GetForegroundWindow();
    const std::vector<TaskRecord>& records = tasks_.records();
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        if (records[static_cast<std::size_t>(i)].window == foreground)
            tasks_.close(i);
}
