#include "launcher/launching_icons.h"

#include "foundation/conversions.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "framework/skin/properties.h"
#include "launcher/contact_photo.h"
#include "launcher/icon_element.h"
#include "platform/window/window.h"
#include "services/catalogs.h"
#include "services/service_event.h"
#include "services/shell_services.h"

void RequestIcon::on_click(ButtonElement*, const ButtonEvent&) {
    // The plus and task icons bind no other button: every click is theirs.
    ServiceEvent event;
    const Point at = centre();
    event.point = {at.x, at.y};
    fill(event);
    ShellServices::instance()->notify_all(event);
}

void RequestIcon::build(const Properties& properties, std::u16string_view form, std::u16string_view button,
                        const char16_t* caption, bool show_text) {
    // The form comes first, because the later steps work on the elements it creates.
    load_form(properties, form, button);
    bind_caption();
    finish(show_text, properties.translate(caption));
}

PlusIcon::PlusIcon(const Properties& properties, const AppletInfo&, bool show_text) {
    build(properties, u"PlusIcon", u"btnPlus", u"Menu", show_text);
}

void PlusIcon::fill(ServiceEvent& event) const { event.open_plus_menu = 1; }

TaskIcon::TaskIcon(const Properties& properties, const AppletInfo&, bool show_text) {
    build(properties, u"TaskIcon", u"btnTask", u"Running", show_text);
}

void TaskIcon::fill(ServiceEvent& event) const { event.open_task_list = 1; }

// Destroys just an owned handle; own_icon_ is zero while a borrowed one is shown, so the cache's
// icon survives this object.
HandleIcon::~HandleIcon() {
    if (own_icon_ != 0)
        DestroyIcon(own_icon_);
}

void HandleIcon::show(HICON icon) { icon_node_->set_hicon(icon); }

void HandleIcon::show_own_icon(HICON icon) {
    // The node must never show a handle that is gone: it takes the new one first.
    const HICON old = own_icon_;
    own_icon_ = icon;
    show(icon);
    // Passing the handle already owned leaves it alive, since the node still shows it.
    if (old != 0 && old != icon)
        DestroyIcon(old);
}

void HandleIcon::show_borrowed_icon(HICON icon) {
    const HICON old = own_icon_;
    // Zero records that the new handle belongs to someone else, so neither the destructor nor a
    // later switch destroys it.
    own_icon_ = 0;
    show(icon);
    if (old != 0 && old != icon)
        DestroyIcon(old);
}

void HandleIcon::show_default_icon() {
    show_own_icon(LoadIconW(ShellServices::instance()->instance_handle(), MAKEINTRESOURCEW(DEFAULT_ICON_ID)));
}

// The node itself is the state: as soon as it holds any icon, the default one included, paint()
// stops looking.
bool HandleIcon::resolved() const { return icon_node_->has_icon(); }

LinkIcon::LinkIcon(const Properties& properties, const AppletInfo& info, bool show_text) : HandleIcon(info) {
    load_form(properties, u"LinkIcon", u"btnLink");
    icon_node_ = bind<IconElement>(*button_, u"iconnode");
    // The marker must be a button; its clicks are not this icon's button's and are ignored.
    bind_button_required(delete_button_, *this, u"delete", static_cast<ButtonListener*>(this));
    delete_marker_ = delete_button_;
    bind_caption();
    finish(show_text, u"");
}

void LinkIcon::click() {
    if (!ShellServices::instance()->run_program(info_.shortcut_path, info_.settings_key))
        show_default_icon();
}

void LinkIcon::paint(RenderSurface& surface, Point offset) {
    if (!resolved()) {
        info_.name = base_name(info_.shortcut_path);
        log() << "link paint friendly_name " << info_.name;
        if (info_.name == u"icon") {
            show_default_icon();
        } else {
            ShellServices& services = *ShellServices::instance();
            info_.target_path = services.cached_shortcut_target(info_.shortcut_path);
            log() << "link paint exe_path " << info_.target_path;
            const HICON icon = services.file_icon(info_.shortcut_path);
            if (icon != 0 && !info_.target_path.empty()) {
                show_own_icon(icon);
            } else {
                if (icon != 0)
                    DestroyIcon(icon);
                show_default_icon();
            }
        }
        caption_->set_text(info_.name);
    }
    Element::paint(surface, offset);
}

SettingIcon::SettingIcon(const Properties& properties, const AppletInfo& info, bool show_text) : HandleIcon(info) {
    load_form(properties, u"LinkIcon", u"btnLink");
    icon_node_ = bind<IconElement>(*button_, u"iconnode");
    bind_caption();
    bind_delete_marker();
    finish(show_text, info_.name);
}

void SettingIcon::click() {
    ShellServices& services = *ShellServices::instance();
    if (!services.run_program(CONTROL_PANEL_PROGRAM, info_.settings_key))
        show_borrowed_icon(services.default_icon());
}

void SettingIcon::paint(RenderSurface& surface, Point offset) {
    Element::paint(surface, offset);
    if (resolved())
        return;
    HICON icon = 0;
    const AppletInfo entry = ShellServices::instance()->get_setting(info_.settings_key, icon);
    if (entry.settings_key.empty()) {
        show_default_icon();
    } else {
        info_ = entry;
        show_borrowed_icon(icon);  // the icon cache's
    }
    caption_->set_text(info_.name);
}

ContactIcon::ContactIcon(const Properties& properties, const AppletInfo& info, bool show_text) : info_(info) {
    load_form(properties, u"ContactIcon", u"btnContact");
    image_ = bind<ImageElement>(*button_, u"image");
    fallback_image_ = bind<ImageElement>(*button_, u"bad");
    bind_delete_marker();
    bind_caption();
    finish(show_text, u"");
    // Keeps the skin's picture, since paint() may replace the one in image_ and still needs the
    // frame to compose a photo. With p0 at (10, 20) and p3 at (58, 68), frame_size_ is (48, 48),
    // the size asked for when the photo is loaded.
    frame_ = image_->src;
    frame_size_ = frame_.p3 - frame_.p0;
}

std::u16string ContactIcon::parameter() const {
    std::u16string text;
    return append_int(text, info_.contact.id);
}

void ContactIcon::click() {
    ServiceEvent event;
    event.open_contact = 1;
    event.contact_id = info_.contact.id;
    const Point at = centre();
    event.point = {at.x, at.y};
    ShellServices::instance()->notify_all(event);
}

void ContactIcon::paint(RenderSurface& surface, Point offset) {
    Element::paint(surface, offset);
    if (!(fallback_.p3 - fallback_.p0 == Point{}))
        return;
    fallback_ = fallback_image_->src;
    fallback_image_->set_visible(false);
    const ContactsSource& contacts = ShellServices::instance()->contacts_source();
    if (!contacts.read_contact(info_.contact)) {
        image_->set_picture(fallback_);
        return;
    }
    info_.contact_name = ShellServices::display_name(info_.contact);
    caption_->set_text(info_.contact_name);
    contacts.load_photo(info_.contact, frame_size_.x, frame_size_.y);
    const Picture& photo = info_.contact.photo;
    if (!(photo.p3 - photo.p0 == Point{})) {
        image_->set_picture(compose_contact_photo(frame_, photo));
        return;
    }
    const bool known = info_.contact.id != 0 && !info_.contact_name.empty();
    image_->set_picture(known ? frame_ : fallback_);
}

void ShortcutIcon::build(const Properties& properties, std::u16string_view form, std::u16string_view button,
                         bool show_text) {
    load_form(properties, form, button);
    bind_delete_marker();
    bind_caption();
    finish(show_text, properties.translate(base_name(info_.shortcut_path)));
}

void ShortcutIcon::click() {
    std::u16string program;
    program_path(program);
    ShellServices::instance()->run_program(info_.shortcut_path, program);
}

CameraIcon::CameraIcon(const Properties& properties, const AppletInfo& info, bool show_text) : ShortcutIcon(info) {
    build(properties, u"CameraIcon", u"btnCamera", show_text);
}

bool CameraIcon::program_path(std::u16string& out) const { return ShellServices::instance()->camera_path(out); }

IEIcon::IEIcon(const Properties& properties, const AppletInfo& info, bool show_text) : ShortcutIcon(info) {
    build(properties, u"IEIcon", u"btnIE", show_text);
}

bool IEIcon::program_path(std::u16string& out) const { return ShellServices::instance()->browser_path(out); }
