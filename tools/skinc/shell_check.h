#pragma once
// The shell's own test of a skin, run on a compiled one: every form, menu, row and icon the
// shell builds binds to it, or the shell refuses it ("No skins found" when no other skin binds).
#include <string>

struct ShellCheck {
    bool ran = false;      // false when the check itself could not run (the reason is in lacking)
    bool binds = false;
    std::string lacking;   // the node the shell misses first: "Form" or "Form/child"
};

// Loads the skin on a throw-away device of its own, with the shell's element types, and binds
// the shell's forms to it.
ShellCheck check_with_shell(const std::string& skin_bytes);
