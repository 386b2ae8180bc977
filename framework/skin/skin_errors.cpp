/*
 * Builds and throws the two missing-node exceptions from the names passed in.
 */
#include "framework/skin/skin_errors.h"

void throw_node_not_found_in_skin(const std::u16string& name) { throw tavrin::NodeNotFoundInSkin{name}; }

void throw_node_not_found(const std::u16string& parent_id, const std::u16string& child_id) {
    throw tavrin::NodeNotFound{parent_id, child_id};
}
