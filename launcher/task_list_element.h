#pragma once
// One page of the task list: six slots in the skin, of which the form's slots per page are
// shown, each with the program's icon, title, stop button and wait animation.
#include <array>
#include <cstdint>
#include <vector>

#include "framework/skin/form_element.h"
#include "framework/skin/listeners.h"

class ButtonElement;
class FormTask;
class IconElement;
class Properties;
class TextElement;

class TaskListElement : public ListItemElement, public ButtonListener {
public:
    static constexpr int MAX_SLOTS = 6;

    // tavrin::NodeNotFoundInSkin without "TaskListElement", tavrin::NodeNotFound without any
    // node of the six slots.
    TaskListElement(const Properties& properties, std::int32_t slots_per_page, FormTask& form);

    void refresh(VListElement* list, bool is_new) override;
    void on_click(ButtonElement* button, const ButtonEvent& event) override;

    struct Slot {
        Element* frame = nullptr;  // "button"+i
        ButtonElement* node_button = nullptr;
        Element* pointer = nullptr;
        IconElement* icon = nullptr;
        TextElement* text = nullptr;
        ButtonElement* stop = nullptr;
        Element* wait = nullptr;
    };
    const Slot& slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
    bool stop_mark(int i) const { return stop_marks_[static_cast<std::size_t>(i)]; }

private:
    void mark_closing(int i);
    void stop_pressed(int i, int task);

    std::array<Slot, MAX_SLOTS> slots_{};
    FormTask* form_;  // not owned
    std::int32_t task_count_;
    std::int32_t slots_per_page_;
    std::vector<bool> stop_marks_;
};
