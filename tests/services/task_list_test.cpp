// The task list over this process's own windows (headless): which windows are listed, the
// desktop's record, sorting, and what the operations answer for rows they may not touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/window/window.h"
#include "services/task_list.h"
#include "tests/services/services_fixture.h"

namespace {

// Opens windows in the test's own process, lets a TaskList collect them with refresh() and checks
// its rows and what its operations answer. An operation takes a row's index, so the rows are
// sorted before a test relies on their positions. The counter below is shared by all windows and
// never set back; tests note its value first and compare with that.
int g_close_requests = 0;

// Counts WM_CLOSE before destroying the window, which lets a test tell a close request from a
// window that vanished otherwise. Returning 0 marks the message as handled.
LRESULT window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
        ++g_close_requests;
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class Tasks : public testing::Test {
protected:
    // Windows go before their classes, because a class cannot be unregistered while a window of it
    // exists. Some tests have already closed theirs, hence the IsWindow check.
    ~Tasks() override {
        for (HWND window : windows_)
            if (IsWindow(window))
                DestroyWindow(window);
        for (const std::u16string& name : classes_)
            UnregisterClassW(name.c_str(), 0);
    }

    HWND open(const std::u16string& class_name, const std::u16string& title, bool visible = true) {
        // A class is registered at its first use only, since registering the same name again would
        // fail.
        if (std::find(classes_.begin(), classes_.end(), class_name) == classes_.end()) {
            WNDCLASSW window_class{};
            window_class.lpfnWndProc = window_procedure;
            window_class.lpszClassName = class_name.c_str();
            EXPECT_NE(RegisterClassW(&window_class), 0);
            classes_.push_back(class_name);
        }
        const HWND window = CreateWindowExW(0, class_name.c_str(), title.c_str(), visible ? WS_VISIBLE : 0, 0, 0, 100,
                                            100, 0, 0, 0, nullptr);
        EXPECT_NE(window, 0u);
        // Kept for the destructor, so tests need not close what they open.
        windows_.push_back(window);
        return window;
    }

    // Keeps the order of the records, so callers sort first when they compare whole lists.
    static std::vector<std::u16string> titles(const TaskList& tasks) {
        std::vector<std::u16string> out;
        for (const TaskRecord& record : tasks.records())
            out.push_back(record.title);
        return out;
    }

    std::vector<HWND> windows_;
    std::vector<std::u16string> classes_;
};

TEST_F(Tasks, OnlyVisibleTitledWindowsOfListedClassesAreListed) {
    open(u"Notes", u"notes");
    // This window and the next share the class of the listed one, so only being hidden or untitled
    // can keep them out.
    open(u"Notes", u"hidden notes", false);
    open(u"Notes", u"");
    // "Dialog" is the message boxes' own class: the windows test shows one.
    for (const char16_t* excluded :
         {u"Brisavel", u"FacetorClass_Brisavel", u"Explore", u"MS_SIPBUTTON", u"MSClog", u"BOOKWIN"})
        open(excluded, std::u16string(u"titled ") + excluded);
    // Compared whole: these are listed.
    open(u"FacetorClass_Brisavel2", u"longer");
    open(u"Dialogs", u"plural");

    TaskList tasks;
    tasks.refresh();
    // Sorting makes the comparison independent of the order in which the windows are enumerated.
    tasks.sort_by_title();
    EXPECT_EQ(titles(tasks), (std::vector<std::u16string>{u"longer", u"notes", u"plural"}));
    for (const TaskRecord& record : tasks.records()) {
        EXPECT_EQ(record.process_id, GetCurrentProcessId());
        EXPECT_EQ(record.closable, 1);
    }
}

TEST_F(Tasks, TheFirstDesktopIsLeftOutAndFurtherOnesAreNotClosable) {
    open(u"DesktopExplorerWindow", u"desktop one");
    open(u"DesktopExplorerWindow", u"desktop two");
    open(u"Notes", u"notes");
    const int closes = g_close_requests;
    TaskList tasks;
    tasks.refresh();
    // "desktop ..." sorts before "notes", which puts the remaining desktop in row 0. Its title is
    // not checked, only its class.
    tasks.sort_by_title();
    ASSERT_EQ(tasks.records().size(), 2u);
    // Refers to a row inside the list, so the list must not be refreshed or sorted again while
    // this is in use.
    const TaskRecord& desktop = tasks.records()[0];
    EXPECT_EQ(desktop.class_name, u"DesktopExplorerWindow");
    EXPECT_EQ(desktop.closable, 0);
    EXPECT_FALSE(tasks.close(0));
    EXPECT_FALSE(tasks.kill(0));
    // A refusal must also have no effect: the window still exists and no close request reached it.
    EXPECT_TRUE(IsWindow(desktop.window));
    EXPECT_EQ(g_close_requests, closes);
}

TEST_F(Tasks, SortingIgnoresCase) {
    for (const char16_t* title : {u"beta", u"Alpha", u"gamma", u"ALPHA two", u"Beta"})
        open(u"Notes", title);
    TaskList tasks;
    tasks.refresh();
    tasks.sort_by_title();
    // Comparing raw characters would put "ALPHA two" before "Alpha", since 'L' sorts before 'l'.
    // Ignoring case, "alpha" is a prefix of "alpha two" and comes first. "beta" and "Beta" are
    // then equal, so either order passes.
    const std::vector<std::u16string> sorted = titles(tasks);
    ASSERT_EQ(sorted.size(), 5u);
    EXPECT_EQ(sorted[0], u"Alpha");
    EXPECT_EQ(sorted[1], u"ALPHA two");
    EXPECT_TRUE((sorted[2] == u"beta" && sorted[3] == u"Beta") || (sorted[2] == u"Beta" && sorted[3] == u"beta"));
    EXPECT_EQ(sorted[4], u"gamma");
}

TEST_F(Tasks, CloseAsksTheWindowAndRowsOutsideTheListAnswerFalse) {
    const HWND notes = open(u"Notes", u"notes");
    TaskList tasks;
    tasks.refresh();
    ASSERT_EQ(tasks.records().size(), 1u);
    const int count = static_cast<int>(tasks.records().size());
    // With one row these are -1, 1 and 2: just before the list, just past it and one further.
    for (const int index : {-1, count, count + 1}) {
        EXPECT_FALSE(tasks.activate(index)) << index;
        EXPECT_FALSE(tasks.close(index)) << index;
        EXPECT_FALSE(tasks.kill(index)) << index;
    }
    EXPECT_TRUE(tasks.activate(0));
    const int closes = g_close_requests;
    EXPECT_TRUE(tasks.close(0));
    // The messages are pumped until the window is gone, so the count is read only after the close
    // has been handled.
    EXPECT_TRUE(pump_until([&] { return !IsWindow(notes); }));
    EXPECT_EQ(g_close_requests, closes + 1);
}

}  // namespace
