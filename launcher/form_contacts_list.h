#pragma once
// The contact picker, bound to the skin form "FormContactsList": every contact sorted by name,
// each with a check mark, an alphabet ruler that jumps to a letter, and a confirm button that
// hands the marked contacts to the home form.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/active.h"
#include "framework/elements/alphabet_ruler.h"
#include "launcher/secondary_form.h"

class VListElement;

class FormContactsList : public SecondaryForm, public ListItemProvider, public SignalListener {
public:
    // A row: the contact's id and its catalog entry's display name, where the entry holds it (the
    // catalog only grows, so the name stays there while the shell services live).
    struct Entry {
        std::int32_t id = 0;
        const std::u16string* name = nullptr;
    };

    explicit FormContactsList(Properties& properties);

    void open();
    // The rows afresh from the contacts catalog, none marked.
    void fill();

    void on_click(ButtonElement* button, const ButtonEvent& event) override;
    void on_event(const ServiceEvent& event) override;
    void on_select(VListElement* list, std::int32_t index) override;
    std::unique_ptr<ListItemElement> create_item(VListElement* list, std::int32_t index) override;
    void on_signal(void* sender, void* report) override;

    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<bool>& checks() const { return checks_; }
    const AlphabetRuler& ruler() const { return ruler_; }
    Element* hint() const { return hint_; }
    ButtonElement* confirm_button() const { return confirm_button_; }

private:
    void bind_nodes() override;

    ButtonElement* confirm_button_ = nullptr;  // not owned
    Element* hint_ = nullptr;                  // not owned
    AlphabetRuler ruler_;
    std::vector<bool> checks_;
    std::vector<Entry> entries_;
    bool open_ = false;
};
