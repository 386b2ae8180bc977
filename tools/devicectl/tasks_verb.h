#pragma once
// "tasks": the running programs as the task list sees them, and switching to, closing and
// killing one.
#include "tools/devicectl/console.h"

extern const Verb TASKS_VERB;
