/*
 * Shows one page of the task list, one slot per task, and handles clicks that switch to a task or
 * stop it. The constructor binds the slots' elements by id, refresh fills them from the form's
 * task records, and on_click maps a button back to its task. Windows asked to close are kept in
 * the form's closing_windows, so a page filled later can mark them again.
 */
#include "launcher/task_list_element.h"

#include <algorithm>
#include <string>

#include "framework/elements/button_element.h"
#include "framework/elements/text_element.h"
#include "launcher/form_task.h"
#include "launcher/icon_element.h"
#include "services/service_event.h"
#include "services/shell_services.h"

namespace {

Element* find_required(Element& parent, std::u16string_view id) {
    Element* found = parent.find_child(id);
    if (found == nullptr)
        throw_node_not_found(parent.id, std::u16string(id));
    // The listener is cleared as well, so a lookup must come before a listener is attached to that
    // element, not after it.
    found->listener = nullptr;
    return found;
}

template <class E>
E* find_typed(Element& parent, std::u16string_view id) {
    E* typed = dynamic_cast<E*>(find_required(parent, id));
    if (typed == nullptr)
        throw_node_not_found(parent.id, std::u16string(id));
    return typed;
}

// A program whose file the system cannot name (a plain X program) shows the shell's default icon.
HICON task_icon(const TaskRecord& record) {
    if (record.icon != 0)
        return record.icon;
    const ShellServices* services = ShellServices::instance();
    return services != nullptr ? services->default_icon() : 0;
}

}  // namespace

// task_count_ is a snapshot of the list's size taken here. The max turns a negative slot count
// into 0, because the cast to size_t would make it a huge size.
TaskListElement::TaskListElement(const Properties& properties, std::int32_t slots_per_page, FormTask& form)
    : form_(&form),
      task_count_(static_cast<std::int32_t>(form.task_list().records().size())),
      slots_per_page_(slots_per_page),
      stop_marks_(static_cast<std::size_t>(std::max(slots_per_page, 0)), false) {
    if (!reload(properties, u"TaskListElement"))
        throw_node_not_found_in_skin(u"TaskListElement");
    for (int i = 0; i < MAX_SLOTS; ++i) {
        Slot& s = slots_[static_cast<std::size_t>(i)];
        // Ids are "button0", "button1" and so on; one character holds the digit, so MAX_SLOTS must
        // not exceed 10.
        s.frame = find_required(*this, u"button" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        bind_button_required(s.node_button, *s.frame, u"tasknodebtn", static_cast<ButtonListener*>(this));
        s.pointer = find_required(*s.node_button, u"ptr");
        s.icon = find_typed<IconElement>(*s.pointer, u"iconnode");
        s.text = find_typed<TextElement>(*s.node_button, u"text");
        bind_button_required(s.stop, *s.frame, u"stop", static_cast<ButtonListener*>(this));
        s.wait = find_required(*s.pointer, u"busyWait");
        s.wait->set_visible(false);
    }
}

void TaskListElement::refresh(VListElement*, bool) {
    const std::int32_t used = task_slots_used(index, task_count_, slots_per_page_);
    const auto& records = form_->task_list().records();
    const auto& closing = form_->closing_windows();
    for (int i = 0; i < MAX_SLOTS; ++i) {
        Slot& s = slots_[static_cast<std::size_t>(i)];
        // With 6 slots per page, slot 2 of page 1 is task 6 * 1 + 2 = 8.
        const std::size_t task = static_cast<std::size_t>(slots_per_page_ * index + i);
        // An unused slot within slots_per_page_ keeps its frame but is disabled and emptied, while
        // one beyond it vanishes whole. The size of records is checked besides used because
        // task_count_ dates from construction.
        if (i < used && task < records.size()) {
            s.icon->set_hicon(task_icon(records[task]));
            s.text->set_text(records[task].title);
            // Windows are matched by handle, as positions can shift when the list changes.
            if (std::find(closing.begin(), closing.end(), records[task].window) != closing.end())
                mark_closing(i);
        } else if (i < slots_per_page_) {
            s.node_button->set_enabled(false);
            s.pointer->set_visible(false);
            s.stop->set_visible(false);
        } else {
            s.frame->set_visible(false);
        }
    }
}

void TaskListElement::mark_closing(int i) {
    stop_marks_[static_cast<std::size_t>(i)] = true;
    slots_[static_cast<std::size_t>(i)].wait->set_visible(true);
    slots_[static_cast<std::size_t>(i)].icon->set_visible(false);
}

void TaskListElement::on_click(ButtonElement* button, const ButtonEvent&) {
    for (int i = 0; i < MAX_SLOTS; ++i) {
        const int task = slots_per_page_ * index + i;
        const Slot& s = slots_[static_cast<std::size_t>(i)];
        if (button == s.node_button && task < task_count_) {
            if (form_->task_list().activate(task))
                form_->close_after_switch();
            return;
        }
        if (button == s.stop && task < task_count_) {
            stop_pressed(i, task);
            return;
        }
    }
}

void TaskListElement::stop_pressed(int i, int task) {
    // Another page may be a stop mark short of the form's list: the bit set covers only the
    // slots shown.
    if (i >= slots_per_page_ || !form_->task_list().close(task))
        return;
    // The first press asks the window to close and marks the slot; a press on a slot already
    // marked goes on to kill.
    if (!stop_marks_[static_cast<std::size_t>(i)]) {
        form_->closing_windows().push_back(form_->task_list().records()[static_cast<std::size_t>(task)].window);
        mark_closing(i);
        return;
    }
    if (!form_->task_list().kill(task)) {
        // A kill that failed drops the window from the list, so pages filled afterwards no longer
        // show it as closing.
        auto& closing = form_->closing_windows();
        const HWND window = form_->task_list().records()[static_cast<std::size_t>(task)].window;
        closing.erase(std::remove(closing.begin(), closing.end(), window), closing.end());
    }
    // The open form refreshes its pages at its next frame, after this handler has returned.
    ServiceEvent event;
    event.tasks_changed = 1;
    if (ShellServices* services = ShellServices::instance())
        services->notify_all(event);
}
