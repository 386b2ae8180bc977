#pragma once
// The interfaces through which elements report to their owners. Listeners are plain pointers,
// never owned: the owner that implements one outlives the elements it listens to.
#include <cstdint>
#include <memory>

class ButtonElement;
class Element;
class ListItemElement;
class MultiNodeElement;
class Properties;
class VListElement;

// What a button hands to its listener, built on the stack for one call.
struct ButtonEvent {
    std::int32_t x = 0;  // surface coordinates
    std::int32_t y = 0;
    bool flag = false;
};

struct ButtonDragEvent {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t carry_x = 0;
    std::int32_t carry_y = 0;
};

struct CurrentChange {
    bool by_user = false;
};

// What an element's `listener` designates: told about its size changes.
class ListenerBase {
public:
    virtual void on_horizontal_changed(Element*, std::int32_t) {}
    virtual void on_vertical_changed(Element*, std::int32_t) {}
    virtual ~ListenerBase() = default;
};

class ButtonListener : public virtual ListenerBase {
public:
    virtual void on_click(ButtonElement* button, const ButtonEvent& event) = 0;
    virtual void on_press(ButtonElement*, const ButtonEvent&) {}
    virtual void on_drag(ButtonElement*, ButtonDragEvent&) {}
};

// on_multinode_click steps the multinode to its next frame by default; it is defined beside
// MultiNodeElement, whose stepping it calls.
class MultiNodeListener : public virtual ListenerBase {
public:
    virtual void on_multinode_click(MultiNodeElement* multinode, const ButtonEvent& event);
    virtual void on_current_changed(MultiNodeElement* multinode, const CurrentChange& change) = 0;
    virtual void on_multinode_press(MultiNodeElement*, const ButtonEvent&) {}
};

// Told when the skin or the language is loaded again. Subscribed to its Properties from
// construction to destruction, in construction order.
class SkinListener {
public:
    explicit SkinListener(Properties& properties);
    virtual ~SkinListener();
    SkinListener(const SkinListener&) = delete;
    SkinListener& operator=(const SkinListener&) = delete;

    // Re-binds the owner to the skin just loaded.
    virtual void reload_skin(Properties& properties) = 0;

    Properties* properties;  // not owned
};

class ListItemProvider {
public:
    virtual ~ListItemProvider() = default;
    // The user picked the row of that index.
    virtual void on_select(VListElement* list, std::int32_t index) = 0;
    // A new row for the index, or null when the item no longer exists.
    virtual std::unique_ptr<ListItemElement> create_item(VListElement* list, std::int32_t index) = 0;
};
