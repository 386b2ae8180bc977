/*
 * Reads and flips row ticks, treating an index outside the vector as unticked and unchangeable.
 */
#include "launcher/check_marks.h"

#include "framework/skin/element.h"

namespace {
bool in_rows(const std::vector<bool>& checks, std::int32_t index) {
    // The sign is tested first, since a negative index cast to size_t would become huge.
    return index >= 0 && static_cast<std::size_t>(index) < checks.size();
}
}  // namespace

void show_check(Element& mark, std::int32_t index, const std::vector<bool>& checks) {
    mark.set_visible(in_rows(checks, index) && checks[static_cast<std::size_t>(index)]);
}

bool toggle_check(std::vector<bool>& checks, std::int32_t index) {
    if (!in_rows(checks, index))
        return false;
    checks[static_cast<std::size_t>(index)] = !checks[static_cast<std::size_t>(index)];
    return true;
}
