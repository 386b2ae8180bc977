#pragma once
// The element trees bound as a whole to a named top-level skin node (forms, icons, menus, list
// rows), and the operations that bind named children of a loaded tree to their owner.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/skin/element.h"
#include "framework/skin/listeners.h"
#include "framework/skin/skin_errors.h"

class VListElement;

class FormElement : public Element {
public:
    // Releases the tree of a form held as a member, ahead of its owner's own destruction; the
    // destructor that runs later finds nothing left to release.
    void destroy();
};

// The base of the rows of a virtual list.
class ListItemElement : public FormElement {
public:
    // Fills the row from item `index`; the base does nothing.
    virtual void refresh(VListElement* list, bool is_new);

    std::int32_t index = -1;      // the item shown; -1 until the list fills the row
    double display_height = 0.0;  // the height the list gives the row now
    bool animating = false;       // the list still moves the row's height
    bool selectable = true;       // false for separators and rows of buttons
};

// Binds a button (or a multinode) found by id below root: out names it, its `listener` becomes
// the listener's ListenerBase part, and its own listener member is set through its
// bind_listener(L*). An element of the id that is not an E counts as not found. False (out
// unchanged) when nothing is found.
template <class E, class L>
bool bind_button(E*& out, Element& root, std::u16string_view id, L* listener) {
    E* typed = dynamic_cast<E*>(root.find_child(id));
    if (typed == nullptr)
        return false;
    out = typed;
    typed->listener = listener;
    typed->bind_listener(listener);
    return true;
}

// bind_button, or tavrin::NodeNotFound (root's id, id).
template <class E, class L>
void bind_button_required(E*& out, Element& root, std::u16string_view id, L* listener) {
    if (!bind_button(out, root, id, listener))
        throw_node_not_found(root.id, std::u16string(id));
}

// A child that must exist (and be an E): out names it and its `listener` becomes the given one
// (null clears it); tavrin::NodeNotFound (root's id, id) otherwise.
template <class E>
void bind_required(E*& out, Element& root, std::u16string_view id, ListenerBase* listener) {
    E* typed = dynamic_cast<E*>(root.find_child(id));
    if (typed == nullptr)
        throw_node_not_found(root.id, std::u16string(id));
    out = typed;
    typed->listener = listener;
}
