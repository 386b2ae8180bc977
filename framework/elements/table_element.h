#pragma once
// The elements of skin types "htable" (a row) and "vtable" (a column): every shown child gets its
// minimum size, the spare room brings children toward their preferred sizes, and what is left
// is shared by "table_ratio". One algorithm serves both axes; the other axis follows the anchors.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/skin/element.h"

struct ElementAxis;

class TableElement : public Element {
public:
    [[nodiscard]] std::unique_ptr<Element> remove_child(Element* child, std::size_t index) override;
    // Reads the child's "table_ratio" (0 without one).
    void insert_child(std::unique_ptr<Element> child, std::size_t index, const Properties* properties, SkinNode node,
                      std::u16string_view type) override;
    void on_child_visibility_changed() override;

    std::vector<std::int32_t> ratios;  // parallel to the children

protected:
    void measure_table(Measure& pair, const ElementAxis& axis);
    void layout_table(const ElementAxis& axis);
};

class HTableElement : public TableElement {
public:
    void layout_horizontal() override;
    void measure_horizontal(Measure& pair) override;
};

class VTableElement : public TableElement {
public:
    void layout_vertical() override;
    void measure_vertical(Measure& pair) override;
};
