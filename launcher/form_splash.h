#pragma once
// The gesture tutorial, bound to the skin form "FormSplash": a title and a list of three rows
// that explain the stylus gestures bringing the shell back. Its back button ends the program.
#include <cstdint>

#include "launcher/secondary_form.h"

class TextElement;
class VListElement;

// The rows, each bound to the top-level skin node of its name, with texts from the language.
class GestureRun : public ListItemElement {
public:
    explicit GestureRun(const Properties& properties);
};
class GestureTip : public ListItemElement {
public:
    explicit GestureTip(const Properties& properties);
};
class GestureMenu : public ListItemElement {
public:
    explicit GestureMenu(const Properties& properties);
};

class FormSplash : public SecondaryForm, public ListItemProvider {
public:
    static constexpr std::int32_t ROWS = 3;

    explicit FormSplash(Properties& properties);

    // Shows the tutorial over the top form from its first row, or takes it down. Shown again
    // while it is on the stack, it only goes back to its first row.
    void show(bool on);

    void on_select(VListElement*, std::int32_t) override {}
    std::unique_ptr<ListItemElement> create_item(VListElement* list, std::int32_t index) override;

protected:
    void on_back() override;

private:
    void bind_nodes() override;

    TextElement* title_ = nullptr;  // not owned
};
