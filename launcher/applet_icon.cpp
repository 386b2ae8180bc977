/*
 * Shared behaviour of the home-page icons, and the table that turns a kind keyword into an icon. A
 * derived icon calls load_form first, which loads its skin form and sets button_. It then binds
 * the caption, which is looked up inside button_, and calls finish, which uses caption_ without a
 * null check. Later taps arrive through on_click.
 */
#include "launcher/applet_icon.h"

#include <cmath>

#include "foundation/archive.h"
#include "framework/skin/properties.h"
#include "launcher/launching_icons.h"
#include "launcher/live_icons.h"

bool AppletIcon::save(ByteWriter& writer, std::uint32_t page) {
    return write_int(writer, static_cast<int>(page), 4) && write_wstring(writer, kind()) &&
           write_wstring(writer, parameter());
}

void AppletIcon::set_delete_marker(bool show) {
    // Kinds that bind no marker leave the pointer null, so finish can call this for every icon.
    if (delete_marker_ != nullptr)
        delete_marker_->set_visible(show);
}

void AppletIcon::on_click(ButtonElement* clicked, const ButtonEvent&) {
    // Other buttons in the icon's form may report to the same listener; only the main one counts
    // as a tap.
    if (clicked == button_)
        click();
}

// Position and half size are each cut to whole pixels before adding: x 10.7 and width 75 give 10 +
// 37 = 47, not 48.
Point AppletIcon::centre() const {
    return {static_cast<std::int32_t>(std::trunc(position.x)) + static_cast<std::int32_t>(width * 0.5),
            static_cast<std::int32_t>(std::trunc(position.y)) + static_cast<std::int32_t>(height * 0.5)};
}

void AppletIcon::load_form(const Properties& properties, std::u16string_view form, std::u16string_view button) {
    if (!reload(properties, form))
        throw_node_not_found_in_skin(std::u16string(form));
    bind_button_required(button_, *this, button, static_cast<ButtonListener*>(this));
}

void AppletIcon::finish(bool show_text, const std::u16string& caption_text) {
    caption_->set_visible(show_text);
    set_delete_marker(false);
    caption_->set_text(caption_text);
}

namespace {

template <class T>
std::unique_ptr<AppletIcon> make(const Properties& properties, const AppletInfo& info, bool show_text) {
    return std::make_unique<T>(properties, info, show_text);
}

using Maker = std::unique_ptr<AppletIcon> (*)(const Properties&, const AppletInfo&, bool);

// Every maker has the same signature, so a new kind needs a constructor taking properties, info
// and show_text, plus a row in KINDS.
struct Kind {
    std::u16string_view keyword;
    Maker maker;
};

// In the order the keywords are compared.
constexpr Kind KINDS[] = {
    {u"link", make<LinkIcon>},         {u"plus", make<PlusIcon>},     {u"battery", make<BatteryIcon>},
    {u"phone", make<PhoneIcon>},       {u"sms", make<SmsIcon>},       {u"email", make<EmailIcon>},
    {u"setting", make<SettingIcon>},   {u"task", make<TaskIcon>},     {u"contact", make<ContactIcon>},
    {u"calendar", make<CalendarIcon>}, {u"memory", make<MemoryIcon>}, {u"activesync", make<ActiveSyncIcon>},
    {u"profile", make<ProfileIcon>},   {u"camera", make<CameraIcon>}, {u"ie", make<IEIcon>},
    {u"clock", make<ClockIcon>},
};

}  // namespace

std::unique_ptr<AppletIcon> create_icon(std::u16string_view kind, const Properties& properties, const AppletInfo& info,
                                        bool show_text) {
    for (const Kind& k : KINDS)
        if (k.keyword == kind)
            return k.maker(properties, info, show_text);
    return nullptr;
}
