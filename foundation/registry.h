#pragma once
// Registry access by full key path ("HKEY_CURRENT_USER\Software\Orvane") and value name. Every
// call opens the key by creating it, does one read or write and closes it; a failed read leaves
// its output as it was.
#include <string>

#include "platform/types.h"

// Root names are exact, case-sensitive prefixes; the sub key follows one separator character.
bool split_registry_path(const std::u16string& path, std::u16string& sub_key, HKEY& root);
bool registry_get_string(const std::u16string& path, const std::u16string& name, std::u16string& out);
bool registry_set_string(const std::u16string& path, const std::u16string& name, const std::u16string& text);
bool registry_get_dword(const std::u16string& path, const std::u16string& name, DWORD& out);
bool registry_set_dword(const std::u16string& path, const std::u16string& name, DWORD value);
bool registry_get_bool(const std::u16string& path, const std::u16string& name, bool* out);
