#pragma once
// The element of skin type "multinode": shows one of its children (its frames) at a time, can
// step through them by itself ("movie"), and is clickable through the frames that are buttons.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/skin/element.h"
#include "framework/skin/listeners.h"

class ButtonElement;
class MultiNodeElement;

// The listener the multinode gives to its frames that are buttons.
class FrameButtonListener : public ButtonListener {
public:
    explicit FrameButtonListener(MultiNodeElement* owner) : multinode(owner) {}
    // A click on the current frame's button: the multinode listener's click, or the next frame.
    void on_click(ButtonElement* button, const ButtonEvent& event) override;
    void on_press(ButtonElement* button, const ButtonEvent& event) override;

    MultiNodeElement* multinode;  // not owned
};

struct FrameInfo {
    ButtonElement* button = nullptr;  // not owned; null when the frame is not a button
    double delay = -1.0;              // seconds; -1 takes the multinode's delay
};

class MultiNodeElement : public Element {
public:
    MultiNodeElement();
    ~MultiNodeElement() override;

    [[nodiscard]] std::unique_ptr<Element> remove_child(Element* child, std::size_t index) override;
    void insert_child(std::unique_ptr<Element> child, std::size_t index, const Properties* properties, SkinNode node,
                      std::u16string_view type) override;
    void load(const Properties& properties, SkinNode node) override;
    // A movie takes at most one step a frame, and only while it is shown.
    void life_cycle(double seconds) override;

    // Shows only the frame at index; an index outside the frames is ignored.
    void set_current(std::int32_t index, bool by_user);
    void next(bool by_user);
    // What bind_button calls.
    void bind_listener(MultiNodeListener* l) { multinode_listener = l; }

    MultiNodeListener* multinode_listener = nullptr;  // not owned
    FrameButtonListener frame_button_listener{this};
    std::vector<FrameInfo> frames;  // parallel to the children
    std::int32_t current = 0;
    double delay = 1.0;
    bool movie = false;
    std::u16string text;
    double elapsed = 0.0;

private:
    // Makes exactly the child at current visible.
    void show_current();
};
