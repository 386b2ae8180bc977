#pragma once
// The strip of letters beside a list: fills a table of its owner's form with one text cell per
// shown letter (an even sample of them when the strip is short) and reports the letter under
// the stylus on the strip's button to its owner.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/active.h"
#include "framework/skin/listeners.h"
#include "framework/skin/skin_file.h"

class Element;
class TableElement;
class TextElement;

// What the owner's on_signal gets as its report; valid during the call only.
struct RulerReport {
    std::int32_t index = 0;  // in the ruler's letters
    std::u16string letter;
    bool held = false;  // the stylus is still on the ruler
    bool cancelled = false;
};

// Appends letter unless it equals the last one.
void push_unique_last(std::vector<std::u16string>& letters, const std::u16string& letter);

class AlphabetRuler : public ButtonListener {
public:
    // cell_node_name: the top-level skin node every letter cell is loaded from.
    AlphabetRuler(SignalListener* owner_listener, std::u16string cell_node_name);

    // Binds to a freshly loaded form tree: "ruler_button" and "ruler_table" are required
    // (tavrin::NodeNotFound), "ruler_button2" is optional. A skin without the cell node gives
    // no cells.
    void bind(Element& root, const Properties& new_properties);
    // Replaces the letters and, once bound, rebuilds the cells.
    void set_letters(std::vector<std::u16string> new_letters);

    void on_click(ButtonElement*, const ButtonEvent&) override {}
    void on_press(ButtonElement* button, const ButtonEvent& event) override;
    void on_drag(ButtonElement* button, ButtonDragEvent& event) override;
    void on_vertical_changed(Element* element, std::int32_t new_height) override;

    std::u16string cell_node;
    std::int32_t cell_height = 0;
    const Properties* properties = nullptr;  // not owned
    SignalListener* owner;                   // not owned
    ButtonElement* strip_button = nullptr;   // not owned
    ButtonElement* strip_button2 = nullptr;  // not owned
    TableElement* table = nullptr;           // not owned
    std::vector<TextElement*> cells;         // owned by the table
    std::vector<std::u16string> letters;

private:
    void rebuild();
    // A new cell loaded from the cell node; null when the skin lacks it.
    std::unique_ptr<TextElement> make_cell() const;
    // The index of the letter under y (form coordinates), or -1.
    std::int32_t letter_at(std::int32_t y) const;
    void report(std::int32_t y, bool held, bool cancelled);
};
