/*
 * Pairs each skin type name with a creator for its element class, and removes the pairs again by
 * name.
 */
#include "launcher/launcher_types.h"

#include "framework/skin/element_factory.h"
#include "launcher/icon_element.h"
#include "launcher/icon_page.h"

void register_launcher_types() {
    register_type(u"icon_page", creator_of<IconPage>());
    register_type(u"icon", creator_of<IconElement>());
}

void unregister_launcher_types() {
    unregister_type(u"icon");
    unregister_type(u"icon_page");
}
