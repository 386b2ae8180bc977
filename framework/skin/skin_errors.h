#pragma once
// The four exceptions of the skin engine. One place catches two of them: FormMain::skin_binds
// binds every form of the shell to a skin on trial and answers false on NodeNotFoundInSkin or
// NodeNotFound, so that a skin that lacks a node is never chosen. Everywhere else they pass
// (set-up code that cleans up rethrows them): one that escapes an event handler ends the process.
#include <string>

namespace tavrin {

// A top-level node that the skin lacks.
struct NodeNotFoundInSkin {
    std::u16string name;
};

// A required child (by id) missing below the element of parent_id.
struct NodeNotFound {
    std::u16string parent_id;
    std::u16string child_id;
};

// A type keyword with no creator.
struct NodeNotRegistered {
    std::u16string type;
};

// A type keyword registered twice.
struct NodeAlreadyRegistered {
    std::u16string type;
};

}  // namespace tavrin

[[noreturn]] void throw_node_not_found_in_skin(const std::u16string& name);
[[noreturn]] void throw_node_not_found(const std::u16string& parent_id, const std::u16string& child_id);
