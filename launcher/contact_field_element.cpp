/*
 * One row of a contact card, showing a field's value, its translated kind name and an icon, with
 * buttons that act on it. The row stores no field: refresh and on_click both look it up through
 * the form by the row's index, so they follow the form's current order and contact. A click that
 * starts an action also asks the form to close.
 */
#include "launcher/contact_field_element.h"

#include "framework/elements/button_element.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/text_element.h"
#include "framework/skin/properties.h"
#include "launcher/form_contact.h"
#include "services/shell_services.h"

// Gives the child number shown in both icon sets. The telephone and e-mail tests are range checks,
// so they depend on the order of the FIELD_ constants.
std::int32_t contact_field_icon_class(std::int32_t kind) {
    if (kind == FIELD_MOBILE)
        return 0;
    if (kind >= FIELD_BUSINESS_TEL && kind <= FIELD_ASSISTANT_TEL)
        return 1;
    if (kind >= FIELD_EMAIL1 && kind <= FIELD_EMAIL3)
        return 2;
    return kind == FIELD_WEB_PAGE ? 3 : 7;
}

namespace {
void bind_icons(MultiNodeElement*& out, Element& row, std::u16string_view id) {
    bind_required(out, row, id, nullptr);
    out->bind_listener(static_cast<MultiNodeListener*>(nullptr));
    out->set_enabled(false);  // the icons take no input
}
}  // namespace

ContactFieldElement::ContactFieldElement(FormContact& form) : form_(form) {
    if (!reload(*form.properties, u"ContactFieldElement"))
        throw_node_not_found_in_skin(u"ContactFieldElement");
    bind_required(big_, *this, u"big", nullptr);
    bind_required(small_, *this, u"small", nullptr);
    bind_icons(icons_n_, *this, u"iconsN");
    bind_icons(icons_p_, *this, u"iconsP");
    bind_button_required(sms_, *this, u"sms", static_cast<ButtonListener*>(this));
    bind_button_required(action_, *this, u"action", static_cast<ButtonListener*>(this));
}

// Goes through two indexes: with a row order of {2, 0}, row 0 shows fields[2]. Both are checked,
// and null is returned if either is out of range, for example when the contact has fewer fields
// than the order expects.
const ContactField* ContactFieldElement::field() const {
    const auto& order = form_.row_order();
    if (index < 0 || static_cast<std::size_t>(index) >= order.size())
        return nullptr;
    const std::int32_t at = order[static_cast<std::size_t>(index)];
    const auto& fields = form_.contact().fields;
    return at >= 0 && static_cast<std::size_t>(at) < fields.size() ? &fields[static_cast<std::size_t>(at)] : nullptr;
}

void ContactFieldElement::refresh(VListElement*, bool) {
    const ContactField* f = field();
    // With no field behind it, the row keeps whatever it showed before.
    if (f == nullptr)
        return;
    const std::int32_t icon = contact_field_icon_class(f->kind);
    icons_n_->set_current(icon, false);
    icons_p_->set_current(icon, false);
    big_->set_text(f->value);
    small_->set_text(form_.properties->translate(f->kind_name()));
    icons_n_->set_visible_animated(true);
    icons_p_->set_visible_animated(true);
    // Only telephone rows offer the message button; on_click relies on this and does not test the
    // category for it.
    sms_->set_visible(f->category == CATEGORY_TELEPHONE);
}

void ContactFieldElement::on_click(ButtonElement* button, const ButtonEvent&) {
    const ContactField* f = field();
    ShellServices* services = ShellServices::instance();
    if (f == nullptr || services == nullptr)
        return;
    // A copy is needed because f points into the form's contact.
    const std::u16string value = f->value;  // the card may be refilled by what follows
    if (button == sms_) {
        services->send_sms(value);
    } else if (button == action_ && f->category == CATEGORY_TELEPHONE) {
        services->make_call(value);
    } else if (button == action_ && f->category == CATEGORY_EMAIL) {
        services->send_email(value);
    } else if (button == action_ && f->category == CATEGORY_WEB_PAGE) {
        services->open_url(value);
    } else {
        // A category with no action leaves the form open.
        return;
    }
    form_.close_after_action();
}
