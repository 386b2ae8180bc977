#pragma once
// Shortcut resolution: the program a Start-menu shortcut starts and its command word. A shortcut
// larger than SHORTCUT_FILE_LIMIT reads as empty; colon names are followed at most
// SHORTCUT_NAME_DEPTH deep, so that names registered in a cycle answer empty.
#include <string>

// The program path, lower case, with "\windows\" before a bare name; empty when unresolved.
std::u16string resolve_shortcut_target(const std::u16string& shortcut_path);
// The command word: the registered command of a colon name without its program (one level), in
// lower case; any other token unchanged; empty when unresolved.
std::u16string resolve_shortcut_command(const std::u16string& shortcut_path);
