// The contact card: which rows a contact gives, what a field row shows and does, and the card
// closing after an action and on a lock change.
#include <memory>
#include <string>
#include <vector>

#include "framework/elements/button_element.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"
#include "launcher/contact_field_element.h"
#include "launcher/contact_head.h"
#include "launcher/form_contact.h"
#include "tests/launcher/forms_fixture.h"

namespace {

// Drives FormContact with contacts built in memory and reads back its row order, list count, row
// elements and place on the form stack. show_contact has to run before rows or field_row, since
// both read the contact it put into the form. Row 0 is the head and the fields follow from row 1.
// Clicks go straight to a row element made by create_item, and the last test checks
// contact_field_icon_class without a form.
Contact contact_with(std::vector<ContactField> fields) {
    Contact contact;
    contact.first_name = u"Ada";
    contact.company = u"Orvane Ltd";
    contact.fields = std::move(fields);
    return contact;
}

class ContactFormTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        form_ = std::make_unique<FormContact>(properties_);
    }
    void TearDown() override {
        // The form was built on the base fixture's properties_, so it goes before the base tears
        // down.
        form_.reset();
        FormsTest::TearDown();
    }
    // The kinds' names of the rows, "head" for the head row.
    std::vector<std::u16string> rows() const {
        std::vector<std::u16string> out;
        // An entry is an index into the contact's sorted fields, except HEAD_ROW, which has no
        // field behind it and must not be used as an index.
        for (std::int32_t at : form_->row_order())
            out.push_back(at == FormContact::HEAD_ROW ? u"head" : form_->contact().fields[at].kind_name());
        return out;
    }
    std::unique_ptr<ContactFieldElement> field_row(std::int32_t index) {
        // The caller owns what create_item returns. It stays in this unique_ptr until the cast has
        // succeeded, so a row of another type is still freed on the early return.
        std::unique_ptr<ListItemElement> row(form_->create_item(form_->list(), index));
        auto* field = dynamic_cast<ContactFieldElement*>(row.get());
        EXPECT_NE(field, nullptr);
        if (field == nullptr)
            return nullptr;
        row.release();
        field->index = index;
        field->refresh(form_->list(), true);
        return std::unique_ptr<ContactFieldElement>(field);
    }

    std::unique_ptr<FormContact> form_;
};

// The first case gives e-mail, home number, mobile and expects them in reverse, so the order comes
// from the kind. A job title yields no row: two fields go in and the list counts head and Mobile.
TEST_F(ContactFormTest, RowsFollowTheSortedFieldsAndTheirClasses) {
    struct Case {
        std::vector<ContactField> fields;
        std::vector<std::u16string> rows;
    };
    const std::vector<Case> cases = {
        {{{FIELD_EMAIL1, u"ada@orvane.test"}, {FIELD_HOME_TEL, u"555 0101"}, {FIELD_MOBILE, u"555 0100"}},
         {u"head", u"Mobile", u"HomeTel", u"Email1"}},
        {{{FIELD_NICK_NAME, u"Countess"}}, {u"head", u"NickName"}},
        {{{FIELD_JOB_TITLE, u"Analyst"}, {FIELD_MOBILE, u"555 0100"}}, {u"head", u"Mobile"}},
        {{}, {u"head"}},
    };
    for (const Case& c : cases) {
        form_->show_contact(contact_with(c.fields), Point{20, 20});
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(form_->list()->count, static_cast<std::int32_t>(c.rows.size()));
        EXPECT_EQ(stack_entries(form_.get()), 1);
        // Valid rows end at count - 1; in the first case index 4, one past four rows, must give
        // null.
        EXPECT_EQ(form_->create_item(form_->list(), static_cast<std::int32_t>(c.rows.size())), nullptr);
    }
}

// Sorting moves Mobile to index 0 and leaves the two e-mails at 1 and 2. They are equal by kind,
// so the sort has to be stable.
TEST_F(ContactFormTest, FieldsOfOneKindKeepTheirOrder) {
    form_->show_contact(contact_with({{FIELD_EMAIL1, u"first"}, {FIELD_MOBILE, u"m"}, {FIELD_EMAIL1, u"second"}}),
                        Point{});
    ASSERT_EQ(form_->contact().fields.size(), 3u);
    EXPECT_EQ(form_->contact().fields[1].value, u"first");
    EXPECT_EQ(form_->contact().fields[2].value, u"second");
}

TEST_F(ContactFormTest, RowsShowTheContactAndSmsOnlyOnPhoneRows) {
    form_->show_contact(contact_with({{FIELD_MOBILE, u"555 0100"}, {FIELD_EMAIL1, u"ada@orvane.test"}}), Point{});
    std::unique_ptr<ListItemElement> head(form_->create_item(form_->list(), 0));
    auto* head_row = dynamic_cast<ContactHead*>(head.get());
    ASSERT_NE(head_row, nullptr);
    head_row->refresh(form_->list(), true);
    EXPECT_EQ(head_row->first_name()->text, u"Ada");
    EXPECT_EQ(head_row->company()->text, u"Orvane Ltd");

    const auto mobile = field_row(1);
    const auto email = field_row(2);
    ASSERT_NE(mobile, nullptr);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(mobile->big()->text, u"555 0100");
    EXPECT_EQ(mobile->small()->text, properties_.translate(u"Mobile"));
    EXPECT_TRUE(mobile->sms()->visible);
    EXPECT_FALSE(email->sms()->visible);
}

TEST_F(ContactFormTest, AnActionClosesTheCardAndANicknameDoesNothing) {
    form_->show_contact(contact_with({{FIELD_NICK_NAME, u"Countess"}}), Point{});
    auto nickname = field_row(1);
    ASSERT_NE(nickname, nullptr);
    nickname->on_click(nickname->action(), ButtonEvent{});
    EXPECT_EQ(stack_entries(form_.get()), 1);

    // The card is still open from the nickname, and showing another contact must reuse its stack
    // entry.
    form_->show_contact(contact_with({{FIELD_WEB_PAGE, u"http://orvane.test/"}}), Point{});
    EXPECT_EQ(stack_entries(form_.get()), 1);
    auto web = field_row(1);
    ASSERT_NE(web, nullptr);
    web->on_click(web->action(), ButtonEvent{});
    EXPECT_EQ(stack_entries(form_.get()), 0);
}

TEST_F(ContactFormTest, LockChangeClosesTheCard) {
    form_->show_contact(contact_with({}), Point{});
    ServiceEvent lock;
    lock.lock_changed = 1;
    services_->notify_all(lock);
    EXPECT_EQ(stack_entries(form_.get()), 0);
}

TEST(ContactFieldIconClass, ByKind) {
    struct Case {
        std::int32_t kind, icon;
    };
    // -1 and 99 lie outside the known kinds and must be accepted, giving class 7 like a nickname.
    for (const Case& c :
         {Case{FIELD_MOBILE, 0}, Case{FIELD_BUSINESS_TEL, 1}, Case{FIELD_ASSISTANT_TEL, 1}, Case{FIELD_EMAIL1, 2},
          Case{FIELD_EMAIL3, 2}, Case{FIELD_WEB_PAGE, 3}, Case{FIELD_NICK_NAME, 7}, Case{-1, 7}, Case{99, 7}})
        EXPECT_EQ(contact_field_icon_class(c.kind), c.icon) << c.kind;
}

}  // namespace
