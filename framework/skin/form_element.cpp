#include "framework/skin/form_element.h"

void FormElement::destroy() {
    // Everything the destructor would release, released now; the destructor that the owner runs
    // later finds an empty element and releases nothing twice. A member is nobody's child: a
    // parent holds only the children it owns.
    delete_children();
    cache_op.reset();
    render_cache.recreate({0, 0});
    animation.reset();
    id.clear();
}

void ListItemElement::refresh(VListElement*, bool) {}
