#pragma once
// The known name an author most likely meant, for messages about unknown names.
#include <string>
#include <vector>

// The known name nearest to name in edits (insertions, deletions, changes; ties go to the first
// listed), or empty when none is known.
std::string closest_name(const std::string& name, const std::vector<std::string>& known);
// ": did you mean \"NAME\"?" for the closest name, or empty when none is known.
std::string did_you_mean(const std::string& name, const std::vector<std::string>& known);
