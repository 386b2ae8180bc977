/*
 * A shortcut's text is read from its file and parsed for either the program or the command word,
 * with colon names looked up in the registry. The resolve functions work afresh on every call.
 * Only cached_shortcut_target remembers results, in a map that this code never clears, so a
 * shortcut edited during the run keeps its old target there.
 */
#include "services/shortcuts.h"

#include "foundation/archive.h"
#include "foundation/conversions.h"
#include "foundation/file_stream.h"
#include "foundation/registry.h"
#include "platform/shortcut_file.h"
#include "services/shell_services.h"

namespace {

std::u16string shortcut_text(const std::u16string& path) {
    FileStream file(path, 0);
    if (!file.is_open())
        return {};
    const int size = file.size();
    return size > SHORTCUT_FILE_LIMIT ? std::u16string() : read_text_wide(file, size);
}

bool registered_command(const std::u16string& name, std::u16string& command) {
    return registry_get_string(u"HKEY_LOCAL_MACHINE\\" + std::u16string(RAI_KEY) + name, u"1", command);
}

}  // namespace

std::u16string resolve_shortcut_target(const std::u16string& shortcut_path) {
    return to_lower(shortcut_text_target(shortcut_text(shortcut_path), registered_command));
}

std::u16string resolve_shortcut_command(const std::u16string& shortcut_path) {
    std::u16string command;
    // command first holds the shortcut's own text and is later overwritten by the registered
    // command.
    if (!shortcut_command_text(shortcut_text(shortcut_path), command))
        return {};
    const std::u16string token = shortcut_token(command);
    if (token.empty() || token[0] != u':')
        return token;
    if (!registered_command(shortcut_name_part(token), command))
        return {};
    // "tmail.exe -service x" becomes "-service x". A command starting with a backslash, or one
    // without a blank, stays whole.
    if (!command.empty() && command[0] != u'\\') {
        if (const std::size_t blank = command.find(u' '); blank != std::u16string::npos)
            command.erase(0, blank + 1);
    }
    return to_lower(command);
}

std::u16string ShellServices::shortcut_target(const std::u16string& shortcut_path) const {
    return resolve_shortcut_target(shortcut_path);
}

std::u16string ShellServices::cached_shortcut_target(const std::u16string& shortcut_path) {
    // An empty target counts as found too, so a failed shortcut is not read again.
    if (const auto found = shortcut_targets_.find(shortcut_path); found != shortcut_targets_.end())
        return found->second;
    return shortcut_targets_[shortcut_path] = shortcut_target(shortcut_path);
}

std::u16string ShellServices::shortcut_command(const std::u16string& shortcut_path) const {
    return resolve_shortcut_command(shortcut_path);
}
