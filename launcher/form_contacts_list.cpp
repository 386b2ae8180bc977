#include "launcher/form_contacts_list.h"

#include <algorithm>
#include <cstdint>

#include "foundation/conversions.h"
#include "foundation/log.h"
#include "framework/elements/button_element.h"
#include "framework/elements/vlist_element.h"
#include "launcher/check_marks.h"
#include "launcher/contact_item.h"
#include "launcher/name_order.h"
#include "services/service_event.h"
#include "services/shell_services.h"

namespace {

std::u16string first_letter(const std::u16string& name) {
    return name.empty() ? std::u16string() : to_upper(name.substr(0, 1));
}

// The ruler's letters: the upper case of each first character, in list order, without repeats
// in a row; names without a character add none.
std::vector<std::u16string> letters_of(const std::vector<FormContactsList::Entry>& entries) {
    std::vector<std::u16string> letters;
    char16_t last_first = 0;
    for (const FormContactsList::Entry& entry : entries) {
        // Entries that start alike give the same letter: it is made once for each run.
        const std::u16string& name = *entry.name;
        if (name.empty() || (!letters.empty() && name[0] == last_first))
            continue;
        last_first = name[0];
        push_unique_last(letters, first_letter(name));
    }
    return letters;
}

}  // namespace

FormContactsList::FormContactsList(Properties& properties)
    : SecondaryForm(properties, u"FormContactsList"), ruler_(this, u"AlphabetRulerText") {
    load();
}

void FormContactsList::bind_nodes() {
    confirm_button_ = nullptr;
    hint_ = nullptr;
    bind_list(u"list", this);
    bind_button_required(confirm_button_, *this, u"btnConfirm", static_cast<ButtonListener*>(this));
    bind_required(hint_, *this, u"hint", nullptr);
    ruler_.bind(*this, *properties);
}

void FormContactsList::open() {
    open_ = true;
    fill();
    SecondaryForm::open();
}

void FormContactsList::fill() {
    ShellServices* services = ShellServices::instance();
    static const ContactsCatalog NONE;
    const ContactsCatalog& catalog = services != nullptr ? services->contacts() : NONE;
    checks_.assign(catalog.size(), false);
    list()->set_count(static_cast<std::int32_t>(catalog.size()));
    hint_->set_visible(false);
    // The rows are taken in the catalog's order, the order its entries lie in, and then sorted
    // where they are: visiting the catalog in list order would jump all over it.
    entries_.clear();
    entries_.reserve(catalog.size());
    std::vector<const std::u16string*> names;
    names.reserve(catalog.size());
    for (const auto& [id, entry] : catalog) {
        entries_.push_back({id, &entry.contact_name});
        names.push_back(&entry.contact_name);
    }
    put_in_order(entries_, order_by_name(names));
    ruler_.set_letters(letters_of(entries_));
}

std::unique_ptr<ListItemElement> FormContactsList::create_item(VListElement*, std::int32_t index) {
    ShellServices* services = ShellServices::instance();
    if (services == nullptr || index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return nullptr;
    // An id the catalog lost since the fill shows as an empty contact.
    const auto found = services->contacts().find(entries_[static_cast<std::size_t>(index)].id);
    return std::make_unique<ContactItem>(*properties,
                                         found != services->contacts().end() ? found->second : AppletInfo{}, checks_);
}

void FormContactsList::on_select(VListElement*, std::int32_t index) {
    if (toggle_check(checks_, index))
        list()->refresh_item(index);
}

void FormContactsList::on_signal(void* sender, void* report) {
    if (sender != &ruler_ || report == nullptr)
        return;
    const auto& ruler_report = *static_cast<const RulerReport*>(report);
    hint_->set_visible(ruler_report.held);
    // Only the hint shows the letter: buttons carry their captions in "#text" nodes too.
    hint_->set_text_by_id(u"#text", ruler_report.letter);
    const auto match = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return !entry.name->empty() && first_letter(*entry.name) == ruler_report.letter;
    });
    if (match != entries_.end())
        list()->scroll_to(static_cast<std::int32_t>(match - entries_.begin()));
}

void FormContactsList::on_click(ButtonElement* button, const ButtonEvent& event) {
    if (button == confirm_button_) {
        ServiceEvent picked;
        picked.key = u"contact";
        picked.contacts_picked = 1;
        // Mark i belongs to entry i, so the ids go out in name order.
        for (std::size_t i = 0; i < entries_.size() && i < checks_.size(); ++i)
            if (checks_[i])
                picked.contact_ids.push_back(entries_[i].id);
        if (ShellServices* services = ShellServices::instance())
            services->notify_all(picked);
        open_ = false;
        close();
        return;
    }
    if (button == back_button())
        open_ = false;
    SecondaryForm::on_click(button, event);
}

void FormContactsList::on_event(const ServiceEvent& event) {
    // A change while the form is closed needs no work here, as open fills the rows again. The
    // catalog has to be rebuilt before fill, which only copies from it.
    if (event.contacts_changed && open_) {
        log() << "update contacts\n";
        if (ShellServices* services = ShellServices::instance())
            services->build_contacts_catalog();
        fill();
    }
    if (event.lock_changed) {
        open_ = false;
        close();
    }
}
