#pragma once
// What the shell will make of a skin compiled into its folder, told on the source's lines: the
// node it lacks (and the name in the source closest to it) and the texts that no language file
// beside the shell translates (and the closest key).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Whether a folder is where the shell looks for skins: "skins/bin" of a program folder.
bool is_shell_skin_folder(const std::filesystem::path& folder);

// "SOURCE:LINE: warning: ..." lines for a skin compiled from source_text into skins_bin.
std::vector<std::string> author_notes(const std::filesystem::path& source, const std::string& source_text,
                                      const std::vector<std::uint8_t>& skin, const std::filesystem::path& skins_bin);
