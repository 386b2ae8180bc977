#include "framework/elements/alphabet_ruler.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/log.h"
#include "framework/elements/button_element.h"
#include "framework/elements/table_element.h"
#include "framework/elements/text_element.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"

// Compares with the last entry only: A, A, B becomes A, B, while A, B, A keeps both A's.
void push_unique_last(std::vector<std::u16string>& letters, const std::u16string& letter) {
    if (letters.empty() || letters.back() != letter)
        letters.push_back(letter);
}

AlphabetRuler::AlphabetRuler(SignalListener* owner_listener, std::u16string cell_node_name)
    : cell_node(std::move(cell_node_name)), owner(owner_listener) {}

std::unique_ptr<TextElement> AlphabetRuler::make_cell() const {
    const std::optional<SkinNode> node = properties->find_named_node(cell_node);
    if (!node)
        return nullptr;
    auto cell = std::make_unique<TextElement>();
    cell->load(*properties, *node);
    return cell;
}

void AlphabetRuler::bind(Element& root, const Properties& new_properties) {
    cells.clear();  // they died with the previous tree
    properties = &new_properties;
    strip_button = strip_button2 = nullptr;
    table = nullptr;
    bind_button_required(strip_button, root, u"ruler_button", this);
    bind_button(strip_button2, root, u"ruler_button2", this);
    bind_required(table, root, u"ruler_table", nullptr);
    cell_height = 0;
    const std::unique_ptr<TextElement> probe = make_cell();
    if (probe == nullptr) {
        log() << "AlphabetRuler::bind no cell node " << cell_node << "\n";
        return;
    }
    probe->measured_horizontal();
    cell_height = probe->measured_vertical().preferred;
}

void AlphabetRuler::set_letters(std::vector<std::u16string> new_letters) {
    letters = std::move(new_letters);
    rebuild();
}

void AlphabetRuler::on_vertical_changed(Element* element, std::int32_t) {
    if (element == strip_button)
        rebuild();
}

void AlphabetRuler::rebuild() {
    if (strip_button == nullptr || table == nullptr)
        return;  // not bound yet: the first bind's owner sets the letters again
    std::int32_t available = strip_button->height - table->border_min.y - table->border_max.y;
    if (available < 1)
        available = 0;
    const std::size_t n = letters.size();
    const std::size_t shown = cell_height < 1 ? 0 : std::min<std::size_t>(n, available / cell_height);
    while (cells.size() > shown) {
        table->detach_child(cells.back()).reset();  // leaves the table and is destroyed
        cells.pop_back();
    }
    cells.resize(shown, nullptr);
    for (std::size_t i = 0; i < shown; ++i) {
        if (cells[i] == nullptr) {
            std::unique_ptr<TextElement> cell = make_cell();
            if (cell == nullptr) {
                cells.resize(i);
                break;
            }
            cells[i] = cell.get();
            const std::size_t at = table->children.size();
            table->insert_child(std::move(cell), at, nullptr, SkinNode{}, u"text");
            table->ratios[at] = 1;
        }
        cells[i]->set_text(letters[(i * n) / shown]);
    }
    table->layout_horizontal();
}

std::int32_t AlphabetRuler::letter_at(std::int32_t y) const {
    if (cells.empty() || table == nullptr || table->height <= 0 || letters.empty())
        return -1;
    const auto n = static_cast<std::int64_t>(letters.size());
    // With 26 letters on a table 260 high, a point 57 below its top gives 26 * 57 / 260 = 5. The
    // clamp keeps a stylus dragged past either end on the first or last letter.
    const std::int64_t index = (n * (std::int64_t{y} - table->y)) / table->height;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, n - 1));
}

void AlphabetRuler::report(std::int32_t y, bool held, bool cancelled) {
    const std::int32_t index = letter_at(y);
    if (index < 0 || owner == nullptr)
        return;
    RulerReport r{index, letters[static_cast<std::size_t>(index)], held, cancelled};
    owner->on_signal(this, &r);
}

void AlphabetRuler::on_press(ButtonElement* button, const ButtonEvent& event) {
    // The button has changed its press state before this call, so is_pressed tells a press from a
    // release.
    report(event.y, button->is_pressed(), event.flag);
}

void AlphabetRuler::on_drag(ButtonElement*, ButtonDragEvent& event) { report(event.y, true, false); }
