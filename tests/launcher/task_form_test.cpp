// The task list form over this process's own windows: slots per page, the pages and their slots,
// stop presses, the refresh when a closed window is gone and the close on a lock change.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/elements/button_element.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/vlist_element.h"
#include "framework/skin/screen_params.h"
#include "launcher/form_task.h"
#include "launcher/icon_element.h"
#include "launcher/task_list_element.h"
#include "platform/device.h"
#include "platform/device_screen.h"
#include "platform/window/window.h"
#include "tests/launcher/forms_fixture.h"

namespace {

// Shared by all windows of the process, since a window procedure has no access to the test object;
// SetUp sets it back to 0.
int g_close_requests = 0;

// The windows ignore the close request: the tests destroy them when they mean them gone.
LRESULT window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
        // The default procedure would destroy the window on this message. Returning 0 keeps it
        // alive, so a test can look at the time between the request and the window's end.
        ++g_close_requests;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class TaskFormTest : public FormsTest {
protected:
    // Windows of the second class are treated by the task list as the desktop; both classes share
    // the one procedure.
    static constexpr const char16_t* CLASSES[] = {u"TaskTest", u"DesktopExplorerWindow"};

    void SetUp() override {
        FormsTest::SetUp();
        g_close_requests = 0;
        for (const char16_t* name : CLASSES) {
            WNDCLASSW window_class{};
            window_class.lpfnWndProc = window_procedure;
            window_class.lpszClassName = name;
            ASSERT_NE(RegisterClassW(&window_class), 0);
        }
    }
    void TearDown() override {
        // The form goes first, while its windows and the fixture's services still exist. Then the
        // windows go, because a class cannot be unregistered while a window of it is left.
        form_.reset();
        for (HWND window : windows_)
            if (IsWindow(window))
                DestroyWindow(window);
        for (const char16_t* name : CLASSES)
            UnregisterClassW(name, 0);
        FormsTest::TearDown();
    }
    HWND open_window(const std::u16string& title, const char16_t* class_name = u"TaskTest") {
        const HWND window = CreateWindowExW(0, class_name, title.c_str(), WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
        EXPECT_NE(window, 0u);
        windows_.push_back(window);
        return window;
    }
    // Titles are "task a", "task b" and so on. Each call begins again at "a", so a second call
    // repeats titles.
    void open_windows(int n) {
        for (int i = 0; i < n; ++i)
            open_window(u"task " + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    }
    // Made on first use, so a test can open its windows beforehand, or drop form_ to get a fresh
    // form.
    FormTask& form() {
        if (form_ == nullptr)
            form_ = std::make_unique<FormTask>(properties_);
        return *form_;
    }
    // Delivers what is waiting, such as close requests to window_procedure, and returns once the
    // queue is empty.
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }

    std::unique_ptr<FormTask> form_;
    std::vector<HWND> windows_;
};

TEST(TaskSlots, FollowTheScreenWidthAndScaleShift) {
    struct Case {
        int width, shift, slots;
    };
    // The result does not follow from the shifted width alone: 480 at shift 1 gives 3 like 240 at
    // shift 0, but 640 at shift 1 gives 5 where 320 at shift 0 gives 4. The last two cases are the
    // ends: a very narrow screen still has one slot, and 2000 gives no more than 6.
    for (const Case& c :
         {Case{240, 0, 3}, Case{320, 0, 4}, Case{480, 1, 3}, Case{640, 1, 5}, Case{40, 0, 1}, Case{2000, 0, 6}})
        EXPECT_EQ(task_slots_per_page(c.width, c.shift), c.slots) << c.width << " at shift " << c.shift;
}

TEST_F(TaskFormTest, PagesAndTheirSlots) {
    struct Case {
        int tasks;
        std::vector<int> used;  // per page
    };
    // Nine tasks leave one on a third page, eight fill two pages with no empty one after them, and
    // none make no page at all.
    for (const Case& c : {Case{9, {4, 4, 1}}, Case{8, {4, 4}}, Case{0, {}}}) {
        // The form that lists the last case's windows goes before they are destroyed; the next
        // call of form() makes a new one.
        form_.reset();
        for (HWND window : windows_)
            DestroyWindow(window);
        windows_.clear();
        open_windows(c.tasks);
        form().refresh_pages();
        ASSERT_EQ(form().task_list().records().size(), static_cast<std::size_t>(c.tasks));
        EXPECT_EQ(task_page_count(c.tasks, 4), static_cast<int>(c.used.size()));
        for (std::size_t page = 0; page < c.used.size(); ++page) {
            // Four slots are passed in directly, so the expected pages do not depend on the number
            // the form works out from the screen.
            TaskListElement element(properties_, 4, form());
            // The index chooses which records the page shows, so it is set before the refresh.
            element.index = static_cast<std::int32_t>(page);
            element.refresh(nullptr, true);
            for (int i = 0; i < TaskListElement::MAX_SLOTS; ++i) {
                const TaskListElement::Slot& s = element.slot(i);
                SCOPED_TRACE(testing::Message() << c.tasks << " tasks, page " << page << ", slot " << i);
                // With nine tasks, page 2 uses slot 0 alone. Slots 1 to 3 keep their frame but are
                // disabled, without pointer or stop. From slot 4 on only the frame is hidden, and
                // the nodes inside stay enabled and visible.
                const bool used = i < c.used[page];
                EXPECT_EQ(s.frame->visible, i < 4);
                EXPECT_EQ(s.node_button->enabled, used || i >= 4);
                EXPECT_EQ(s.pointer->visible, used || i >= 4);
                EXPECT_EQ(s.stop->visible, used || i >= 4);
                EXPECT_FALSE(s.wait->visible);
                if (used) {
                    // Slot 0 of page 2 shows record 2 * 4 + 0 = 8, the ninth task.
                    EXPECT_EQ(s.text->text, form().task_list().records()[page * 4 + i].title);
                }
            }
        }
    }
}

TEST_F(TaskFormTest, FirstStopPressMarksTheSlotAndTheGoneWindowRefreshesOnce) {
    const HWND stubborn = open_window(u"a stubborn");
    open_window(u"b other");
    open_window(u"c desktop", u"DesktopExplorerWindow");  // the desktop itself: not listed
    open_window(u"d desktop", u"DesktopExplorerWindow");  // a second one: listed, not closable
    form().open(Point{10, 10});
    // Four windows are open and one desktop is left out, so slots 0, 1 and 2 hold "a stubborn", "b
    // other" and "d desktop".
    ASSERT_EQ(form().task_list().records().size(), 3u);
    TaskListElement page(properties_, form().slots_per_page(), form());
    page.index = 0;
    page.refresh(nullptr, true);

    page.on_click(page.slot(2).stop, ButtonEvent{});  // "d desktop" cannot be closed
    // Messages are delivered before the check, so that a close request sent to the desktop by
    // mistake would be counted.
    pump();
    EXPECT_FALSE(page.stop_mark(2));
    EXPECT_TRUE(form().closing_windows().empty());
    EXPECT_EQ(g_close_requests, 0);

    page.on_click(page.slot(0).stop, ButtonEvent{});
    pump();
    EXPECT_EQ(g_close_requests, 1);
    EXPECT_TRUE(page.stop_mark(0));
    EXPECT_TRUE(page.slot(0).wait->visible);
    EXPECT_FALSE(page.slot(0).icon->visible);
    EXPECT_EQ(form().closing_windows(), std::vector<HWND>{stubborn});
    // The wait node turns its frames while it shows.
    const auto* wait = dynamic_cast<const MultiNodeElement*>(page.slot(0).wait);
    ASSERT_NE(wait, nullptr);
    const std::int32_t first_frame = wait->current;
    page.life_cycle(0.1);
    EXPECT_NE(wait->current, first_frame);

    // A page built afresh marks the slot of a window still closing.
    TaskListElement again(properties_, form().slots_per_page(), form());
    again.index = 0;
    again.refresh(nullptr, true);
    // This page has had no press of its own, so the mark has to come from the closing windows kept
    // by the form.
    EXPECT_TRUE(again.stop_mark(0));
    EXPECT_FALSE(again.stop_mark(1));

    // A frame while the window still exists must change nothing; after it is destroyed, the next
    // frame empties the closing list and takes the records from 3 to 2.
    frame(form());
    EXPECT_EQ(form().task_list().records().size(), 3u);
    DestroyWindow(stubborn);
    frame(form());
    EXPECT_TRUE(form().closing_windows().empty());
    EXPECT_EQ(form().task_list().records().size(), 2u);
}

TEST_F(TaskFormTest, TasksChangedRefreshesAtTheNextFrameNotInsideThePost) {
    open_windows(5);
    form().open(Point{});
    frame(form());
    ASSERT_FALSE(form().list()->rows.empty());
    const ListItemElement* page = form().list()->rows.front().get();
    open_windows(1);

    ServiceEvent event;
    event.tasks_changed = 1;
    services_->notify_all(event);
    // The page that posted may still be running its handler: it is still there.
    ASSERT_FALSE(form().list()->rows.empty());
    EXPECT_EQ(form().list()->rows.front().get(), page);
    EXPECT_EQ(form().task_list().records().size(), 5u);

    frame(form());
    EXPECT_EQ(form().task_list().records().size(), 6u);
}

TEST_F(TaskFormTest, TasksChangedWhileClosedDoesNothingAndLockChangeCloses) {
    open_windows(2);
    ServiceEvent changed;
    changed.tasks_changed = 1;
    services_->notify_all(changed);
    frame(form());
    EXPECT_TRUE(form().task_list().records().empty());

    form().open(Point{});
    EXPECT_EQ(stack_entries(&form()), 1);
    ServiceEvent lock;
    lock.lock_changed = 1;
    // The form leaves the stack inside this call, with no frame needed, unlike the refresh for
    // changed tasks.
    services_->notify_all(lock);
    EXPECT_EQ(stack_entries(&form()), 0);
}

TEST_F(TaskFormTest, TappingATaskSwitchesToItAndCloses) {
    open_windows(2);
    form().open(Point{});
    TaskListElement page(properties_, form().slots_per_page(), form());
    page.index = 0;
    page.refresh(nullptr, true);
    page.on_click(page.slot(1).node_button, ButtonEvent{});
    EXPECT_EQ(stack_entries(&form()), 0);
    // On page 0 the slot number is also the record number, and the records stay readable after the
    // form has closed.
    EXPECT_EQ(GetForegroundWindow(), form().task_list().records()[1].window);
}

TEST_F(TaskFormTest, ATaskWithoutAnIconShowsTheShellsDefaultIcon) {
    // If there were no default icon, the comparison at the end would only compare 0 with 0.
    ASSERT_NE(services_->default_icon(), 0u);
    open_windows(2);
    // A program file the system cannot find, as for a plain X program: the task has no icon.
    device_set_module_path(u"\\Windows\\unknown.exe");
    form().refresh_pages();
    // The path is put back before the first check, because a failed ASSERT leaves the test at once
    // and would otherwise keep the wrong path.
    device_set_module_path(u"\\Program Files\\Brisavel\\Brisavel.exe");
    ASSERT_EQ(form().task_list().records().size(), 2u);
    ASSERT_EQ(form().task_list().records()[0].icon, 0u);
    TaskListElement page(properties_, form().slots_per_page(), form());
    page.index = 0;
    page.refresh(nullptr, true);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(page.slot(i).icon->icon(), services_->default_icon()) << i;
}

TEST_F(TaskFormTest, ATurnedScreenRecomputesTheOpenFormsSlotsAtTheNextFrame) {
    open_windows(5);
    form().open(Point{});
    ASSERT_EQ(form().slots_per_page(), 3);
    // Five tasks at 3 slots make two pages, 3 and 2. After the turn to a width of 640 there are 5
    // slots, and one page holds them all.
    ASSERT_EQ(form().list()->count, 2);
    ASSERT_TRUE(device_set_screen({640, 480, 192, 0}));
    app_->set_fullscreen(query_screen_params().orientation);
    ServiceEvent turned;
    turned.layout_changed = 1;
    services_->notify_all(turned);
    frame(form());
    EXPECT_EQ(form().slots_per_page(), 5);
    EXPECT_EQ(form().list()->count, 1);

    // A closed form is left alone until it opens.
    form().close_after_switch();
    ASSERT_TRUE(device_set_screen({480, 640, 192, 0}));
    app_->set_fullscreen(query_screen_params().orientation);
    services_->notify_all(turned);
    frame(form());
    // The width is 480 again, which gave 3 slots before, but the closed form keeps its 5.
    EXPECT_EQ(form().slots_per_page(), 5);
}

}  // namespace

