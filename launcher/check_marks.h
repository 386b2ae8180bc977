#pragma once
// The ticks of the pickers' rows, one per row index.
#include <cstdint>
#include <vector>

class Element;

// Shows `mark` exactly when the row at index is ticked.
void show_check(Element& mark, std::int32_t index, const std::vector<bool>& checks);
// Inverts the tick at index; false (nothing changed) for an index outside the rows.
bool toggle_check(std::vector<bool>& checks, std::int32_t index);
