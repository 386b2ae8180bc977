#include "framework/elements/table_element.h"

#include <algorithm>
#include <limits>

#include "framework/skin/element_axis.h"
#include "framework/skin/properties.h"

namespace {

// What the row layout knows of one child; all zero for a child that does not count.
struct Cell {
    std::int64_t preferred = 0;
    std::int64_t minimum = 0;
    std::int64_t borders = 0;
    std::int64_t ratio = 0;
    // The result of the sharing, without the borders.
    std::int64_t size = 0;
    // False for a hidden child, which keeps its place in the vector so that cells and children
    // share an index.
    bool counted = false;
};

// Sums are kept in 64 bits and cut to the 32-bit range only when handed over, so huge sizes stick
// at the limit instead of wrapping.
std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The part k of n equal shares of total that ends after share k, in cumulative integer steps, so
// that the shares add up to the total exactly.
std::int64_t cumulative(std::int64_t k, std::int64_t total, std::int64_t n) { return (k * total) / n; }

// Shares extra among the cells still below their preferred size, in passes: what a cell cannot
// take goes round again among those that took their whole share.
void share_extra(std::vector<Cell>& cells, std::int64_t extra, std::int64_t flexible) {
    // With 10 to share among cells that lack 2, 10 and 10, the first pass offers 3, 3 and 4; the
    // first cell takes 2 and returns 1. The second pass offers 0 and 1 to the other two, which end
    // with 3 and 5 more.
    std::int64_t pool = extra;
    std::int64_t n = flexible;
    while (pool != 0 && n > 0) {
        std::int64_t j = 0, grown = 0, overflow = 0;
        for (Cell& c : cells) {
            if (c.size >= c.preferred)
                continue;
            const std::int64_t share = cumulative(j + 1, pool, n) - cumulative(j, pool, n);
            ++j;
            // A share that fills the cell exactly takes the other branch with no overflow, so
            // grown counts just the cells still below their preferred size, the divisor of the
            // next pass.
            if (share < c.preferred - c.size) {
                c.size += share;
                ++grown;
            } else {
                overflow += share - (c.preferred - c.size);
                c.size = c.preferred;
            }
        }
        pool = overflow;
        n = grown;
    }
}

}  // namespace

void TableElement::insert_child(std::unique_ptr<Element> child, std::size_t index, const Properties* properties,
                                SkinNode node, std::u16string_view type) {
    const std::int32_t ratio = properties != nullptr ? properties->int_attribute(node, u"table_ratio", 0) : 0;
    ratios.insert(ratios.begin() + static_cast<std::ptrdiff_t>(std::min(index, ratios.size())), ratio);
    Element::insert_child(std::move(child), index, properties, node, type);
}

std::unique_ptr<Element> TableElement::remove_child(Element* child, std::size_t index) {
    if (index < ratios.size())
        ratios.erase(ratios.begin() + static_cast<std::ptrdiff_t>(index));
    return Element::remove_child(child, index);
}

// A hidden child gives up its room, so its neighbours have to be placed again.
void TableElement::on_child_visibility_changed() { invalidate_layout(); }

void TableElement::measure_table(Measure& pair, const ElementAxis& axis) {
    pair.preferred = std::max(pair.preferred, axis.design_of(*this));
    std::int64_t sum = 0, spread = 0;
    for (const std::unique_ptr<Element>& child : children) {
        if (!child->visible)
            continue;
        const Measure m = axis.measure_of(*child);
        if (!is_no_size(axis.anchor_of(*child)))
            sum += std::int64_t{axis.border_min(*child)} + m.preferred + axis.border_max(*child);
        spread += std::int64_t{m.preferred} - m.minimum;
    }
    pair.preferred = std::max(pair.preferred, saturate(sum));
    pair.minimum = std::max(pair.minimum, saturate(sum - spread));
}

void TableElement::layout_table(const ElementAxis& axis) {
    const std::int32_t start = axis.position_of(*this);
    std::int64_t avail = axis.extent_of(*this);
    std::int64_t sum_p = 0, sum_m = 0, ratio_sum = 0, flexible = 0;
    std::vector<Cell> cells(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        Element& child = *children[i];
        if (!child.visible)
            continue;
        const Measure m = axis.measure_of(child);
        Cell& c = cells[i];
        c = {m.preferred, m.minimum, axis.borders(child), i < ratios.size() ? ratios[i] : 0, 0, true};
        avail -= c.borders;
        sum_p += c.preferred;
        sum_m += c.minimum;
        if (c.ratio > 0)
            ratio_sum += c.ratio;
        if (c.preferred != c.minimum)
            ++flexible;
    }
    // The borders alone use up the extent; the shown children collapse to nothing at the start.
    // Past this point avail is positive, so sum_m is not zero where the next branch divides by it.
    if (avail <= 0) {
        for (std::size_t i = 0; i < children.size(); ++i)
            if (cells[i].counted)
                axis.place_at(*children[i], start, 0);
        return;
    }
    std::int64_t leftover = 0;
    if (avail <= sum_m) {
        // Narrower than the minimums: every child shrinks in proportion to its minimum.
        std::int64_t acc = 0;
        // Cumulative steps again: 10 pixels for minimums of 10 and 20 give 3 and 7, with no pixel
        // lost to rounding.
        for (Cell& c : cells) {
            const std::int64_t s0 = cumulative(acc, avail, sum_m);
            acc += c.minimum;
            c.size = cumulative(acc, avail, sum_m) - s0;
        }
    } else {
        // With minimums of 20 and 20 and preferred sizes of 50 and 30, 60 pixels leave 20 to share
        // and no leftover; 100 pixels leave 40 to share and 20 for the ratios.
        const std::int64_t extra = avail <= sum_p ? avail - sum_m : sum_p - sum_m;
        leftover = avail <= sum_p ? 0 : avail - sum_p;
        for (Cell& c : cells)
            c.size = c.minimum;
        share_extra(cells, extra, flexible);
        std::int64_t acc = 0;
        // Without a positive ratio the loop skips every cell, so a zero ratio_sum is not divided
        // by and the leftover stays empty after the last child.
        for (Cell& c : cells) {
            if (c.ratio <= 0)
                continue;
            const std::int64_t s0 = cumulative(acc, leftover, ratio_sum);
            acc += c.ratio;
            c.size += cumulative(acc, leftover, ratio_sum) - s0;
        }
    }
    std::int64_t cursor = start;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Cell& c = cells[i];
        if (!c.counted)
            continue;
        const std::int64_t slot = c.size + c.borders;
        axis.place_in_slot(*children[i], saturate(cursor), saturate(std::max<std::int64_t>(c.size, 0)), saturate(slot));
        cursor += slot;
    }
}

void HTableElement::layout_horizontal() { layout_table(HORIZONTAL_AXIS); }

void HTableElement::measure_horizontal(Measure& pair) { measure_table(pair, HORIZONTAL_AXIS); }

void VTableElement::layout_vertical() { layout_table(VERTICAL_AXIS); }

void VTableElement::measure_vertical(Measure& pair) { measure_table(pair, VERTICAL_AXIS); }
