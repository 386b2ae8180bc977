#include "framework/skin/form_element.h"

#include <algorithm>

void FormElement::destroy() {
    // Everything the destructor would release, released now; the destructor that the owner runs
    // later finds an empty, detached element and releases nothing twice.
    if (Element* owner = parent) {
        const auto it = std::find(owner->children.begin(), owner->children.end(), this);
        if (it != owner->children.end())
            owner->remove_child(this, static_cast<std::size_t>(it - owner->children.begin()));
        parent = nullptr;
    }
    delete_children();
    cache_op.reset();
    render_cache.recreate({0, 0});
    animation.reset();
    id.clear();
}

void ListItemElement::refresh(VListElement*, bool) {}
