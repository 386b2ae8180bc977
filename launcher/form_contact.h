#pragma once
// The contact card, bound to the skin form "FormContact": a head row with the names, company
// and photo, then one row per telephone number, e-mail address and web page.
#include <cstdint>
#include <vector>

#include "framework/graphics/geometry.h"
#include "framework/graphics/picture.h"
#include "launcher/secondary_form.h"
#include "services/contacts.h"

class ImageElement;
class VListElement;

class FormContact : public SecondaryForm, public ListItemProvider {
public:
    static constexpr std::int32_t HEAD_ROW = -3;

    explicit FormContact(Properties& properties);

    // Fills the card with a copy of the contact and opens it, zooming out of `point`.
    void show_contact(const Contact& contact, Point point);
    // Closes the card after one of its rows acted.
    void close_after_action() { close(); }

    void on_select(VListElement*, std::int32_t) override {}
    std::unique_ptr<ListItemElement> create_item(VListElement* list, std::int32_t index) override;

    const Contact& contact() const { return contact_; }
    // Per row: HEAD_ROW or an index into the contact's fields.
    const std::vector<std::int32_t>& row_order() const { return row_order_; }

private:
    void bind_nodes() override;

    std::vector<std::int32_t> row_order_;
    Contact contact_;
    ImageElement* photo_ = nullptr;  // not owned
    Picture photo_frame_;
};
