// "devicectl tasks [activate|close|kill INDEX]": the shell services' task list, refreshed and
// sorted by title, one "index, pid, class, closable, title, module path" line (tab-separated)
// each; an action takes the index of that listing.
#include "tools/devicectl/tasks_verb.h"

#include <iostream>

#include "platform/utf8.h"
#include "services/task_list.h"
#include "tools/devicectl/phone_state_values.h"

namespace {

constexpr char USAGE[] = "usage: devicectl tasks [activate|close|kill INDEX]";

// The row number printed first is the position in the sorted records, which is what the actions
// take as INDEX.
int list(const TaskList& tasks) {
    const std::vector<TaskRecord>& records = tasks.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TaskRecord& record = records[i];
        std::cout << i << '\t' << record.process_id << '\t' << to_utf8(record.class_name) << '\t'
                  << static_cast<int>(record.closable) << '\t' << to_utf8(record.title) << '\t'
                  << to_utf8(record.module_path) << '\n';
    }
    return EXIT_OK;
}

int run(const Arguments& arguments) {
    // Either no arguments, which lists, or exactly an action and its index.
    if (!arguments.empty() && arguments.size() != 2)
        return fail(EXIT_USAGE, USAGE);
    // The list is built and sorted afresh on each run, before the index is used. An index
    // therefore fits an earlier listing only while the tasks and their titles stay the same.
    TaskList tasks;
    tasks.refresh();
    tasks.sort_by_title();
    if (arguments.empty())
        return list(tasks);
    unsigned long long index = 0;
    // The upper bound is the largest 32-bit int, which keeps the cast below in range.
    if (!parse_number(arguments[1], 0, 0x7FFFFFFF, index))
        return fail(EXIT_USAGE, "INDEX is a row of 'devicectl tasks', a whole number from 0");
    const int row = static_cast<int>(index);
    bool done = false;
    // The action word is checked after the index, so a wrong word with a bad index reports the
    // index.
    if (arguments[0] == "activate")
        done = tasks.activate(row);
    else if (arguments[0] == "close")
        done = tasks.close(row);
    else if (arguments[0] == "kill")
        done = tasks.kill(row);
    else
        return fail(EXIT_USAGE, USAGE);
    return done ? EXIT_OK : fail(EXIT_FAILED, arguments[0] + " of task " + arguments[1] + " failed");
}

}  // namespace

const Verb TASKS_VERB = {
    "tasks",
    "  tasks [activate|close|kill INDEX]         the running programs by title (index, pid, class,\n"
    "                                            closable, title, module path); act on one\n",
    run,
};
