#pragma once
// The element types every skin may name, registered with the element factory while the
// Application lives, in this order: "node", "text", "color", "image", "edit", "htable",
// "vtable", "button", "vlist", "multinode", "progress", "label_edit", "clip", "richtext".
// "node" is the skin engine's own element; the library of the standard elements lies above
// this one and hands its creators in through set_standard_creator before the Application is
// built. A keyword without a creator stays out of the factory.
#include <string_view>

#include "framework/skin/element_factory.h"

// False for a keyword that is not one of the fourteen.
bool set_standard_creator(std::u16string_view keyword, ElementCreator creator);
void register_standard_types();
// In the reverse order.
void unregister_standard_types();
