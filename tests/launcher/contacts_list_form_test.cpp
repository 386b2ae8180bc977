// The contact picker over the device's contacts database: sorting and ruler letters, the ruler
// that shows its letter in the hint only and scrolls, confirming the marks, and the catalog
// refresh that acts only while the form is open.
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "framework/elements/button_element.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"
#include "launcher/contact_item.h"
#include "launcher/form_contacts_list.h"
#include "platform/phone/poom.h"
#include "tests/launcher/forms_fixture.h"

namespace {

class ContactsListTest : public FormsTest {
protected:
    std::int32_t add(const std::u16string& first) {
        CEOID oid = 0;
        EXPECT_TRUE(contact_db_add({{CONTACT_FIRST_NAME_PROPERTY, first}}, nullptr, oid));
        return static_cast<std::int32_t>(oid);
    }
    std::vector<std::u16string> names(const FormContactsList& form) const {
        std::vector<std::u16string> out;
        for (const auto& entry : form.entries())
            out.push_back(*entry.name);
        return out;
    }
    // The list's names in lower case, so that an order can be told apart from case.
    std::vector<std::u16string> lowered_names(const FormContactsList& form) const {
        std::vector<std::u16string> out;
        for (const std::u16string& name : names(form))
            out.push_back(to_lower(name));
        return out;
    }
    static std::u16string caption(ButtonElement* button) {
        auto* text = dynamic_cast<TextElement*>(button->find_child(u"#text"));
        return text != nullptr ? text->text : u"(none)";
    }
    void press_ruler(FormContactsList& form, const std::u16string& letter, bool held) {
        RulerReport report;
        report.letter = letter;
        report.held = held;
        form.on_signal(const_cast<AlphabetRuler*>(&form.ruler()), &report);
    }
};

TEST_F(ContactsListTest, SortsWithoutCaseAndLettersSkipEmptyNames) {
    add(u"bob");
    add(u"Anna");
    add(u"");
    add(u"alice");
    services_->build_contacts_catalog();
    FormContactsList form(properties_);
    form.open();
    // Comparing with case would put Anna before alice, as capitals come first. The empty name has
    // an entry and a mark but no letter, so four entries give the letters A and B.
    EXPECT_EQ(names(form), (std::vector<std::u16string>{u"", u"alice", u"Anna", u"bob"}));
    EXPECT_EQ(form.ruler().letters, (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(form.checks(), std::vector<bool>(4, false));
    EXPECT_FALSE(form.hint()->visible);
}

// Names alike in their first characters and in case, a name that is the start of another, and
// letters beyond ASCII, whose lower case sorts by its code.
TEST_F(ContactsListTest, NamesSortByTheirWholeLowerCaseForm) {
    for (const char16_t* name : {u"Anna b", u"\u00C9mile", u"anna", u"ANNA A", u"Zo\u00EB", u"Ann", u"\u00E9mil",
                                 u"bob", u"Eva", u"\u00C5sa", u"Annabel", u"anna"})
        add(name);
    services_->build_contacts_catalog();
    FormContactsList form(properties_);
    form.open();
    EXPECT_EQ(lowered_names(form),
              (std::vector<std::u16string>{u"ann", u"anna", u"anna", u"anna a", u"anna b", u"annabel", u"bob", u"eva",
                                           u"zo\u00EB", u"\u00E5sa", u"\u00E9mil", u"\u00E9mile"}));
    EXPECT_EQ(form.ruler().letters, (std::vector<std::u16string>{u"A", u"B", u"E", u"Z", u"\u00C5", u"\u00C9"}));
}

// Names alike in their first eight characters and beyond, one of them just eight long: the
// quick comparison of the leading characters leaves their order to the whole names.
TEST_F(ContactsListTest, NamesAlikeInTheirFirstEightCharactersSortWhole) {
    for (const char16_t* name : {u"Annabell B", u"annabella", u"ANNABELL", u"Annabell a", u"annabell", u"Annabel"})
        add(name);
    services_->build_contacts_catalog();
    FormContactsList form(properties_);
    form.open();
    EXPECT_EQ(lowered_names(form), (std::vector<std::u16string>{u"annabel", u"annabell", u"annabell", u"annabell a",
                                                                u"annabell b", u"annabella"}));
}

TEST_F(ContactsListTest, RulerLetterGoesToTheHintOnlyAndScrollsToTheLetter) {
    // Enough contacts after bob for the list to scroll him to the top.
    for (const char16_t* name : {u"bob", u"Anna", u"alice"})
        add(name);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        add(u"Zoe " + std::u16string(1, c));
    services_->build_contacts_catalog();
    const int bob = 2;
    FormContactsList form(properties_);
    form.open();
    frame(form);
    const std::u16string back = caption(form.back_button());
    const std::u16string confirm = caption(form.confirm_button());

    press_ruler(form, u"B", true);
    EXPECT_TRUE(form.hint()->visible);
    auto* hint_text = dynamic_cast<TextElement*>(form.hint()->find_child(u"#text"));
    ASSERT_NE(hint_text, nullptr);
    EXPECT_EQ(hint_text->text, u"B");
    EXPECT_EQ(caption(form.back_button()), back);
    EXPECT_EQ(caption(form.confirm_button()), confirm);
    frame(form);
    ASSERT_FALSE(form.list()->rows.empty());
    ASSERT_EQ(*form.entries()[bob].name, u"bob");
    EXPECT_EQ(form.list()->rows.front()->index, bob);

    press_ruler(form, u"B", false);
    EXPECT_FALSE(form.hint()->visible);
    press_ruler(form, u"Q", true);  // no contact of the letter: the list stays
    frame(form);
    EXPECT_EQ(form.list()->rows.front()->index, bob);
}

TEST_F(ContactsListTest, ConfirmPostsTheMarkedIdsInListOrder) {
    const std::int32_t bob = add(u"bob");
    add(u"Anna");
    const std::int32_t alice = add(u"alice");
    services_->build_contacts_catalog();
    EventLog events;
    FormContactsList form(properties_);
    form.open();
    // Rows are alice 0, Anna 1, bob 2. The taps go 2, 1, 1, 0, yet the ids come out as alice, bob:
    // by row, not by order of marking.
    form.on_select(form.list(), 2);
    form.on_select(form.list(), 1);
    form.on_select(form.list(), 1);  // twice: unmarked
    form.on_select(form.list(), 0);
    form.on_select(form.list(), 7);  // beyond the rows: nothing
    form.on_click(form.confirm_button(), ButtonEvent{});
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_TRUE(events.events[0].contacts_picked);
    EXPECT_EQ(events.events[0].key, u"contact");
    EXPECT_EQ(events.events[0].contact_ids, (std::vector<std::int32_t>{alice, bob}));
    EXPECT_EQ(stack_entries(&form), 0);

    // The form can be opened again after a confirm. Going back posts nothing, so the log still
    // holds one event.
    form.open();
    form.on_click(form.back_button(), ButtonEvent{});
    EXPECT_EQ(events.events.size(), 1u);
    EXPECT_EQ(stack_entries(&form), 0);
}

TEST_F(ContactsListTest, RowsShowTheNameAndTheirMark) {
    add(u"Anna");
    services_->build_contacts_catalog();
    FormContactsList form(properties_);
    form.open();
    std::unique_ptr<ListItemElement> row(form.create_item(form.list(), 0));
    auto* item = dynamic_cast<ContactItem*>(row.get());
    ASSERT_NE(item, nullptr);
    item->index = 0;
    item->refresh(form.list(), true);
    EXPECT_EQ(item->name()->text, u"Anna");
    EXPECT_FALSE(item->checked()->visible);
    form.on_select(form.list(), 0);
    // The mark is kept in the form, so the row shows it after its next refresh.
    item->refresh(form.list(), false);
    EXPECT_TRUE(item->checked()->visible);
    EXPECT_EQ(form.create_item(form.list(), 1), nullptr);
}

TEST_F(ContactsListTest, ContactsChangedRefillsOnlyWhileOpen) {
    add(u"Anna");
    services_->build_contacts_catalog();
    FormContactsList form(properties_);
    ServiceEvent changed;
    changed.contacts_changed = 1;
    add(u"bob");
    services_->notify_all(changed);
    EXPECT_TRUE(form.entries().empty());

    form.open();
    // Gives the refill a mark to drop: indices can shift when contacts change, so the marks start
    // again as false.
    form.on_select(form.list(), 0);
    add(u"carol");
    services_->notify_all(changed);
    EXPECT_EQ(names(form), (std::vector<std::u16string>{u"Anna", u"bob", u"carol"}));
    EXPECT_EQ(form.checks(), std::vector<bool>(3, false));

    ServiceEvent lock;
    lock.lock_changed = 1;
    services_->notify_all(lock);
    EXPECT_EQ(stack_entries(&form), 0);
    // The lock change has closed the form, so dave is announced without effect and the three
    // earlier entries remain.
    add(u"dave");
    services_->notify_all(changed);
    EXPECT_EQ(form.entries().size(), 3u);
}

}  // namespace
