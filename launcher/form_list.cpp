#include "launcher/form_list.h"

#include <algorithm>
#include <set>

#include "foundation/conversions.h"
#include "framework/app/application.h"
#include "framework/elements/button_element.h"
#include "framework/elements/vlist_element.h"
#include "framework/skin/screen_params.h"
#include "launcher/applet_item.h"
#include "launcher/check_marks.h"
#include "services/catalogs.h"
#include "services/service_event.h"
#include "services/shell_services.h"

void apply_orientation() {
    if (Application* app = Application::instance())
        app->set_fullscreen(query_screen_params().orientation);
}

FormList::FormList(Properties& properties) : SecondaryForm(properties, u"FormList") { load(); }

void FormList::bind_nodes() {
    confirm_button_ = nullptr;
    bind_button_required(confirm_button_, *this, u"btnConfirm", static_cast<ButtonListener*>(this));
    bind_list(u"listApps", this);
}

void FormList::open(const AppletCatalog& catalog, std::u16string request_key) {
    is_open_ = true;
    catalog_ = &catalog;
    request_key_ = std::move(request_key);
    // Cleared before rebuild, which would otherwise carry over the ticks of the last showing.
    checks_.clear();
    entries_.clear();
    rebuild();
    SecondaryForm::open();
}

void FormList::rebuild() {
    std::set<std::u16string> ticked;
    for (std::size_t i = 0; i < entries_.size() && i < checks_.size(); ++i)
        if (checks_[i])
            ticked.insert(entries_[i].first);
    entries_.clear();
    for (const auto& [key, info] : *catalog_)
        entries_.emplace_back(key, info.name);
    std::sort(entries_.begin(), entries_.end(),
              [](const auto& a, const auto& b) { return to_lower(a.second) < to_lower(b.second); });
    checks_.assign(entries_.size(), false);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        checks_[i] = ticked.count(entries_[i].first) != 0;
    list()->set_count(static_cast<std::int32_t>(entries_.size()));
}

std::unique_ptr<ListItemElement> FormList::create_item(VListElement*, std::int32_t index) {
    if (catalog_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return nullptr;
    const auto found = catalog_->find(entries_[static_cast<std::size_t>(index)].first);
    if (found == catalog_->end())
        return nullptr;
    return std::make_unique<AppletItem>(*properties, found->second, checks_);
}

void FormList::on_select(VListElement*, std::int32_t index) {
    if (toggle_check(checks_, index))
        list()->refresh_item(index);
}

void FormList::on_click(ButtonElement* button, const ButtonEvent& event) {
    if (button == confirm_button_) {
        ServiceEvent picked;
        for (std::size_t i = 0; i < entries_.size() && i < checks_.size(); ++i)
            if (checks_[i])
                picked.picked_keys.push_back(entries_[i].first);
        // The request key tells the receiver which catalog the picked keys belong to.
        picked.key = request_key_;
        picked.catalog_picked = 1;
        if (ShellServices* services = ShellServices::instance())
            services->notify_all(picked);
        close();
        is_open_ = false;
        return;
    }
    if (button == back_button())
        is_open_ = false;
    SecondaryForm::on_click(button, event);
}

void FormList::on_event(const ServiceEvent& event) {
    // A closed form skips the rebuild, since open does it afresh anyway.
    if (event.catalog_changed && is_open_ && catalog_ != nullptr)
        rebuild();
    if (event.lock_changed) {
        close();
        is_open_ = false;
    }
}
