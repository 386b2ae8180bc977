/*
 * Binds the head row's nodes once, then on each refresh copies the names and company from the
 * form's current contact and fits its photo into the frame.
 */
#include "launcher/contact_head.h"

#include "framework/elements/image_element.h"
#include "framework/elements/text_element.h"
#include "launcher/contact_photo.h"
#include "launcher/form_contact.h"

ContactHead::ContactHead(FormContact& form) : form_(form) {
    if (!reload(*form.properties, u"ContactHead"))
        throw_node_not_found_in_skin(u"ContactHead");
    bind_required(first_name_, *this, u"firstname", nullptr);
    bind_required(last_name_, *this, u"lastname", nullptr);
    bind_required(company_, *this, u"company", nullptr);
    bind_required(photo_, *this, u"photo", nullptr);
    // Kept apart because refresh replaces the element's picture, and each composition has to start
    // from the skin's own frame.
    frame_ = photo_->src;
}

void ContactHead::refresh(VListElement*, bool) {
    const Contact& contact = form_.contact();
    first_name_->set_text(contact.first_name);
    last_name_->set_text(contact.last_name);
    company_->set_text(contact.company);
    photo_->set_picture(contact.photo == Picture() ? frame_ : compose_contact_photo(frame_, contact.photo));
}
