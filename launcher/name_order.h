#pragma once
// The order in which the contact list shows names: by their lower-case forms, in code-unit order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The indexes of the names in that order; names alike in lower case keep their order.
std::vector<std::uint32_t> order_by_name(const std::vector<const std::u16string*>& names);

// Moves the items so that item k is the one that stood at order[k]; order holds every index of
// items once.
template <class T>
void put_in_order(std::vector<T>& items, std::vector<std::uint32_t> order) {
    // Each cycle of the order is walked once; a place done points to itself.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        T held = std::move(items[start]);
        std::size_t at = start;
        for (std::size_t from = order[at]; from != start; from = order[at]) {
            items[at] = std::move(items[from]);
            order[at] = static_cast<std::uint32_t>(at);
            at = from;
        }
        items[at] = std::move(held);
        order[at] = static_cast<std::uint32_t>(at);
    }
}
