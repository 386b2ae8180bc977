#pragma once
// The programs that run with a visible, titled top-level window, each with its program's icon,
// and the switching to, closing and killing of one of them by its row in the list as it stood
// after the last refresh. Belongs to one thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

struct TaskRecord {
    HWND window = 0;
    DWORD process_id = 0;
    HICON icon = 0;     // the class's icon, owned by the list; 0 when there is none
    BYTE closable = 1;  // 0 for the classes that are never closed
    std::u16string class_name;
    std::u16string title;
    std::u16string module_path;  // the owning process's program file; empty when unknown
};

class TaskList {
public:
    TaskList();
    ~TaskList();
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // Lists the windows afresh and loads their icons.
    void refresh();
    // By title without regard to case, ascending.
    void sort_by_title();
    // Each answers false for an index outside the list.
    bool activate(int index);
    // Asks the program to close (WM_CLOSE); false when the record is not closable or its
    // process cannot be opened. Nothing waits for the program.
    bool close(int index);
    // Ends the program's process; false when the record is not closable, the process cannot be
    // opened or the termination failed.
    bool kill(int index);

    const std::vector<TaskRecord>& records() const { return records_; }
    // The icon of each class seen, the first one found for it.
    const std::map<std::u16string, HICON>& class_icons() const { return class_icons_; }

private:
    static int enumerate(HWND window, std::intptr_t list);
    void add_window(HWND window);
    void load_icons();
    // The owning process of the record at index (all access), when the record may be closed or
    // killed and the process can be opened; else 0 and record null.
    HANDLE open_closable(int index, const TaskRecord*& record) const;

    std::vector<TaskRecord> records_;
    std::map<std::u16string, HICON> class_icons_;  // owned
};
