#pragma once
// Which language and skin the program loads, the "Language" and "Skin" submenus, and applying a
// choice from them. The choices are remembered as the registry values "Language" and "Skin"
// under HKEY_CURRENT_USER\Software\Orvane\<application name>, as base names.
#include <functional>
#include <string>
#include <vector>

#include "framework/skin/menu_item.h"

class Properties;

// Asked about a skin that parsed, before it is taken: false refuses it like an unreadable file.
using SkinCheck = std::function<bool(Properties&)>;

// Tries the remembered language, the user's own, "english", then every ".lng" file.
bool load_current_language(Properties& properties, const std::u16string& app_name);
// Tries the remembered skin, "default", then every skin file but "splash"; an empty folder
// means "%app_path%".
bool load_current_skin(Properties& properties, const std::u16string& app_name, const std::u16string& folder,
                       const SkinCheck& check = {});
bool has_several_languages();
bool has_several_skins();

// "Language" fills rows with the language files; "Language#<name>" loads and remembers that
// language. True only when a choice was applied.
bool on_language_command(Properties& properties, const std::u16string& app_name, const std::u16string& command,
                         std::vector<MenuItem>& rows, const std::u16string& row_template);
// The same for "Skin" and "Skin#<name>"; a skin the check refuses is not remembered and the
// previous one is loaded again.
bool on_skin_command(Properties& properties, const std::u16string& app_name, const std::u16string& command,
                     std::vector<MenuItem>& rows, const std::u16string& row_template, const SkinCheck& check = {});

// The files of both kinds that may be offered, in walk order.
std::vector<std::u16string> language_files();
std::vector<std::u16string> skin_files(const std::u16string& base);
