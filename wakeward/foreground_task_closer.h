#pragma once
// Closes the program in front: the close gesture's action.
#include "wakeward/running_tasks.h"

class ForegroundTaskCloser {
public:
    virtual ~ForegroundTaskCloser() = default;
    void close_foreground();

private:
    RunningTasks tasks_;
};
