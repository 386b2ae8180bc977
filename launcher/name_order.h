#pragma once
// The order in which the contact list shows names: by their lower-case forms, in code-unit order.
#include <cstdint>
#include <string>
#include <vector>

// The indexes of the names in that order; names alike in lower case keep their order.
std::vector<std::uint32_t> order_by_name(const std::vector<const std::u16string*>& names);
