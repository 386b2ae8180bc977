#pragma once
// Start-menu shortcut files: small texts whose command follows a '#' ("22#\Windows\camera.exe"),
// a program path or a colon name registered under RAI_KEY (its string value "1" holds the
// command). The text pieces here are shared by every reader of shortcuts; the file reader below
// is the shell's own, used for a shortcut's icon.
#include <functional>
#include <string>

#include "platform/types.h"

// Registered commands: the key named by the colon name (colon included) below this one.
inline constexpr char16_t RAI_KEY[] = u"Software\\Microsoft\\Shell\\Rai\\";
// A shortcut file larger than this reads as empty.
constexpr int SHORTCUT_FILE_LIMIT = 64 * 1024;
// Colon names followed at most, so that names registered in a cycle end.
constexpr int SHORTCUT_NAME_DEPTH = 8;

// The text after the first '#'; false when there is none.
bool shortcut_command_text(const std::u16string& text, std::u16string& command);
// The leading token of a command: a quoted text without its quotes, the whole command when its
// opening quote is never closed, else the text up to the first blank, tab, CR or LF.
std::u16string shortcut_token(const std::u16string& command);
// A colon name without what follows its first '?'.
std::u16string shortcut_name_part(const std::u16string& token);
// Reads the registered command of a colon name (without what follows '?'); false when absent.
using RegisteredCommandLookup = std::function<bool(const std::u16string& name, std::u16string& command)>;
// The program a shortcut's text starts, as written (not lower-cased), with "\Windows\" before a
// bare name; empty without '#', for an unregistered name or past SHORTCUT_NAME_DEPTH names.
std::u16string shortcut_text_target(const std::u16string& text, const RegisteredCommandLookup& lookup);
// shortcut_text_target, with the arguments the program gets into arguments: what follows the
// program in the command that names it, then what followed each colon name in the commands
// before it, joined by single blanks and without surrounding white space.
std::u16string shortcut_text_command(const std::u16string& text, const RegisteredCommandLookup& lookup,
                                     std::u16string& arguments);
// Two argument texts joined by one blank; either may be empty.
std::u16string joined_arguments(const std::u16string& first, const std::u16string& second);
// The registered command of a name in the device registry.
bool registry_registered_command(const std::u16string& name, std::u16string& command);
// A shortcut file's text: UTF-16LE after FF FE, else one character per byte; empty when the file
// is missing, unreadable or larger than SHORTCUT_FILE_LIMIT.
std::u16string read_shortcut_file(const std::u16string& device_path);
// shortcut_text_target of the file's text with the device registry.
std::u16string shortcut_file_target(const std::u16string& device_path);
