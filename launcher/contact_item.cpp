/*
 * Builds a list row completely in its constructor, name and photo included; a refresh updates only
 * the check mark, read from the picker's shared marks.
 */
#include "launcher/contact_item.h"

#include "framework/elements/image_element.h"
#include "framework/elements/text_element.h"
#include "framework/skin/properties.h"
#include "launcher/check_marks.h"
#include "launcher/contact_photo.h"
#include "services/catalogs.h"
#include "services/shell_services.h"

// The entry is a copy, so the photo loaded into it stays out of the catalog. The marks are held by
// reference and must outlive the row.
ContactItem::ContactItem(const Properties& properties, AppletInfo entry, const std::vector<bool>& checks)
    : checks_(checks) {
    if (!reload(properties, u"ContactItem"))
        throw_node_not_found_in_skin(u"ContactItem");
    bind_required(image_, *this, u"image", nullptr);
    bind_required(checked_, *this, u"checked", nullptr);
    bind_required(name_, *this, u"name", nullptr);
    frame_ = image_->src;
    name_->set_text(ShellServices::display_name(entry.contact));
    // Skin points are scaled at load: the box is asked for at the skin's own size.
    const std::int32_t side = (frame_.p3.x - frame_.p0.x) >> properties.scale_shift();
    if (ShellServices* services = ShellServices::instance())
        services->contacts_source().load_photo(entry.contact, side, side);
    image_->set_picture(entry.contact.photo == Picture() ? frame_ : compose_contact_photo(frame_, entry.contact.photo));
}

void ContactItem::refresh(VListElement*, bool) { show_check(*checked_, index, checks_); }
