/*
 * Fills one picker row from a catalog entry. The constructor loads the row's skin form, binds its
 * parts, then picks a picture: a file icon for links and settings, or a numbered picture node for
 * built-in types. The tick is not set there but on each refresh, from the list of checks the row
 * refers to.
 */
#include "launcher/applet_item.h"

#include <string>

#include "framework/elements/image_element.h"
#include "framework/elements/text_element.h"
#include "framework/skin/properties.h"
#include "launcher/check_marks.h"
#include "launcher/icon_element.h"
#include "services/catalogs.h"
#include "services/shell_services.h"

std::int32_t applet_type_index(std::u16string_view type) {
    // The order is the numbering: "sms" is third, so it gives 2 and selects node "image2".
    // Reordering needs the skin's nodes renumbered too.
    static constexpr std::u16string_view FIXED[] = {u"phone", u"email", u"sms", u"camera", u"ie", u"clock"};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(FIXED)); ++i)
        if (type == FIXED[i])
            return i;
    if (type != u"profile")
        return -1;
    const ShellServices* services = ShellServices::instance();
    // Profile pictures follow the six fixed ones, so a sound profile of 2 gives 8. Without
    // services the ring profile stands in.
    return 6 + (services != nullptr ? services->sound_profile() : SOUND_RING);
}

AppletItem::AppletItem(const Properties& properties, const AppletInfo& entry, const std::vector<bool>& checks)
    : checks_(checks) {
    if (!reload(properties, u"AppletItem"))
        throw_node_not_found_in_skin(u"AppletItem");
    bind_required(icon_, *this, u"iconnode", nullptr);
    bind_required(name_, *this, u"name", nullptr);
    bind_required(checked_, *this, u"checked", nullptr);
    bind_required(image_, *this, u"image", nullptr);
    // Only these two types carry a path; an empty one sends the entry to the numbered pictures
    // below.
    const std::u16string path = entry.type == u"link"      ? entry.shortcut_path
                                : entry.type == u"setting" ? entry.settings_key
                                                           : std::u16string();
    ShellServices* services = ShellServices::instance();
    if (!path.empty() && services != nullptr) {
        HICON icon = services->cached_icon(path);
        // A zero handle means the cache has no icon for this path yet, so it is added now.
        icon_->set_hicon(icon != 0 ? icon : services->add_file_icon(path));
    } else if (path.empty()) {
        icon_->set_visible(false);
        const std::int32_t number = applet_type_index(entry.type);
        if (number >= 0) {
            ImageElement* picture = nullptr;
            // The number becomes a single character, so this works only for 0 to 9.
            bind_required(picture, *this, u"image" + std::u16string(1, static_cast<char16_t>(u'0' + number)), nullptr);
            image_->set_picture(picture->src);
        }
    }
    name_->set_text(entry.name);
}

// checks_ is a reference, so the vector must outlive the row.
void AppletItem::refresh(VListElement*, bool) { show_check(*checked_, index, checks_); }
