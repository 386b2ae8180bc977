#pragma once
// Closes the program in front: the close gesture's action.
#include "services/task_list.h"

class ForegroundTaskCloser {
public:
    virtual ~ForegroundTaskCloser() = default;
    void close_foreground();

private:
    TaskList tasks_;
};
