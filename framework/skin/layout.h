#pragma once
// Anchoring of an element along one axis inside its parent: how its size and offset follow from
// its measured size, its two borders and the parent's size.
#include <cstdint>
#include <optional>
#include <string_view>

enum class AnchorMode : std::int32_t {
    MIN_SIDE = 0,
    BOTH_SIDE = 1,
    MAX_SIDE = 2,
    RATIO = 3,
    CENTER = 4,
    MIN_SIDE_NO_SIZE = 5,
    MAX_SIDE_NO_SIZE = 6,
    BOTH_SIDE_NO_SIZE = 7,
};

// The mode of a skin keyword, compared whole and case-sensitively; nothing for other text.
std::optional<AnchorMode> parse_anchor_mode(std::u16string_view text);
// The keyword of a mode.
std::u16string_view anchor_keyword(AnchorMode mode);

// The placed size of a child: never negative.
std::int32_t anchor_extent(AnchorMode mode, std::int32_t border_min, std::int32_t measured, std::int32_t border_max,
                           std::int32_t parent_size);
// The child's offset from the parent's near edge, given its placed size.
std::int32_t anchor_offset(AnchorMode mode, std::int32_t border_min, std::int32_t size, std::int32_t border_max,
                           std::int32_t parent_size);
// What a child adds to its parent's preferred size: nothing for the NO_SIZE modes.
std::int32_t anchor_contribution(AnchorMode mode, std::int32_t border_min, std::int32_t measured,
                                 std::int32_t border_max);
