#pragma once
// The application and settings picker, bound to the skin form "FormList": the entries of one
// catalog sorted by name, any number of them ticked, the ticked keys handed to the home form.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "launcher/secondary_form.h"

struct AppletInfo;
class VListElement;

using AppletCatalog = std::map<std::u16string, AppletInfo>;

// Lays a form opened after a rotation out for the screen's orientation.
void apply_orientation();

class FormList : public SecondaryForm, public ListItemProvider {
public:
    explicit FormList(Properties& properties);

    // Shows the catalog's entries, none ticked; the picks come back under request_key ("link"
    // or "setting").
    void open(const AppletCatalog& catalog, std::u16string request_key);

    void on_click(ButtonElement* button, const ButtonEvent& event) override;
    void on_event(const ServiceEvent& event) override;
    void on_select(VListElement* list, std::int32_t index) override;
    std::unique_ptr<ListItemElement> create_item(VListElement* list, std::int32_t index) override;

    const std::vector<std::pair<std::u16string, std::u16string>>& entries() const { return entries_; }
    const std::vector<bool>& checks() const { return checks_; }
    ButtonElement* confirm_button() const { return confirm_button_; }

private:
    void bind_nodes() override;
    // The rows from the catalog as it stands, keeping the ticks of keys still in it.
    void rebuild();

    const AppletCatalog* catalog_ = nullptr;  // not owned
    std::vector<bool> checks_;
    std::vector<std::pair<std::u16string, std::u16string>> entries_;  // key, name; sorted
    ButtonElement* confirm_button_ = nullptr;                         // not owned
    bool is_open_ = false;
    std::u16string request_key_;
};
