#include "launcher/form_contacts_list.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "foundation/conversions.h"
#include "foundation/log.h"
#include "framework/elements/button_element.h"
#include "framework/elements/vlist_element.h"
#include "launcher/check_marks.h"
#include "launcher/contact_item.h"
#include "services/service_event.h"
#include "services/shell_services.h"

namespace {

std::u16string first_letter(const std::u16string& name) {
    return name.empty() ? std::u16string() : to_upper(name.substr(0, 1));
}

// A name lowered, as it sorts, with its first eight code units packed for quick comparing: most
// names differ in them, and only names alike that far are compared whole.
struct SortKey {
    std::uint64_t head[2];
    std::u16string_view name;
    std::uint32_t index;
    bool operator<(const SortKey& other) const {
        if (head[0] != other.head[0])
            return head[0] < other.head[0];
        return head[1] != other.head[1] ? head[1] < other.head[1] : name < other.name;
    }
};

// Four code units from the index on, the first in the highest bits.
std::uint64_t pack4(std::u16string_view name, std::size_t from) {
    std::uint64_t packed = 0;
    // Missing units count as 0, below every character: a name sorts before its longer kin.
    for (std::size_t k = from; k < from + 4; ++k)
        packed = (packed << 16) | (k < name.size() ? name[k] : 0);
    return packed;
}

// The order of the names by their lower-case forms in code-unit order. Every name is lowered
// once: all of them in one text, each followed by a zero so that no character pairs with the
// next name's.
std::vector<std::uint32_t> order_by_name(const std::vector<const std::u16string*>& names) {
    std::u16string all;
    for (const std::u16string* name : names)
        (all += *name) += u'\0';
    all = to_lower(all);
    std::vector<SortKey> keys;
    keys.reserve(names.size());
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::u16string_view name(all.data() + at, names[i]->size());
        keys.push_back({{pack4(name, 0), pack4(name, 4)}, name, i});
        at += name.size() + 1;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(key.index);
    return order;
}

// The ruler's letters: the upper case of each first character, in list order, without repeats
// in a row; names without a character add none.
std::vector<std::u16string> letters_of(const std::vector<FormContactsList::Entry>& entries) {
    std::vector<std::u16string> letters;
    char16_t last_first = 0;
    for (const FormContactsList::Entry& entry : entries) {
        // Entries that start alike give the same letter: it is made once for each run.
        if (entry.name.empty() || (!letters.empty() && entry.name[0] == last_first))
            continue;
        last_first = entry.name[0];
        push_unique_last(letters, first_letter(entry.name));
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
    std::vector<const ContactsCatalog::value_type*> rows;
    std::vector<const std::u16string*> names;
    rows.reserve(catalog.size());
    names.reserve(catalog.size());
    for (const auto& row : catalog) {
        rows.push_back(&row);
        names.push_back(&row.second.contact_name);
    }
    entries_.clear();
    entries_.reserve(rows.size());
    for (const std::uint32_t i : order_by_name(names))
        entries_.push_back({rows[i]->first, rows[i]->second.contact_name});
    ruler_.set_letters(letters_of(entries_));
}

ListItemElement* FormContactsList::create_item(VListElement*, std::int32_t index) {
    ShellServices* services = ShellServices::instance();
    if (services == nullptr || index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return nullptr;
    // An id the catalog lost since the fill shows as an empty contact.
    const auto found = services->contacts().find(entries_[static_cast<std::size_t>(index)].id);
    return new ContactItem(*properties, found != services->contacts().end() ? found->second : AppletInfo{}, checks_);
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
        return !entry.name.empty() && first_letter(entry.name) == ruler_report.letter;
    });
    if (match != entries_.end())
        list()->scroll_to(static_cast<std::int32_t>(match - entries_.begin()));
}

void FormContactsList::on_click(ButtonElement* button, const ButtonEvent& event) {
    if (button == confirm_button_) {
        ServiceEvent picked;
        picked.key = u"contact";
        picked.contacts_picked = 1;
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
