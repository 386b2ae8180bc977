#include "launcher/form_contact.h"

#include <algorithm>

#include "framework/elements/image_element.h"
#include "framework/elements/vlist_element.h"
#include "framework/graphics/transition.h"
#include "framework/skin/properties.h"
#include "launcher/contact_field_element.h"
#include "launcher/contact_head.h"
#include "services/shell_services.h"

namespace {
constexpr std::int32_t NOT_LISTED = 7;
}

FormContact::FormContact(Properties& properties) : SecondaryForm(properties, u"FormContact") { load(); }

void FormContact::bind_nodes() {
    photo_ = nullptr;
    row_order_.clear();
    bind_list(u"List", this);
    bind_required(photo_, *this, u"photo", nullptr);
    photo_frame_ = photo_->src;
}

void FormContact::show_contact(const Contact& contact, Point point) {
    contact_ = contact;
    row_order_.assign(1, HEAD_ROW);
    // Skin points are scaled at load: the box is asked for at the skin's own size.
    const std::int32_t side = (photo_frame_.p3.x - photo_frame_.p0.x) >> properties->scale_shift();
    if (ShellServices* services = ShellServices::instance())
        services->contacts_source().load_photo(contact_, side, side);
    // Stable, so that two fields of one kind keep the database's order.
    std::stable_sort(contact_.fields.begin(), contact_.fields.end(),
                     [](const ContactField& a, const ContactField& b) { return a.kind < b.kind; });
    for (std::size_t i = 0; i < contact_.fields.size(); ++i)
        if (i == 0 || contact_field_icon_class(contact_.fields[i].kind) != NOT_LISTED)
            row_order_.push_back(static_cast<std::int32_t>(i));
    list()->set_count(static_cast<std::int32_t>(row_order_.size()));
    set_visibility_animation(std::make_unique<ZoomTransition>(point));
    open();
}

std::unique_ptr<ListItemElement> FormContact::create_item(VListElement*, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= row_order_.size())
        return nullptr;
    if (row_order_[static_cast<std::size_t>(index)] == HEAD_ROW)
        return std::make_unique<ContactHead>(*this);
    return std::make_unique<ContactFieldElement>(*this);
}
