// The application and settings picker over catalogs made in the test: sorting, ticks, what
// confirming posts, the profile entry's picture, lock change and a catalog that changes while
// the picker is open.
#include <string>
#include <vector>

#include "framework/elements/button_element.h"
#include "framework/elements/image_element.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"
#include "launcher/applet_item.h"
#include "launcher/form_list.h"
#include "launcher/icon_element.h"
#include "services/catalogs.h"
#include "tests/launcher/forms_fixture.h"

namespace {

// Drives the picker through direct calls and service events, then reads back its rows, its ticks
// and what it posts. Each test starts from three entries whose key order (Zeta, alpha, Beta)
// differs from their name order, so mixing up the two shows. Row numbers given to on_select are
// positions in the sorted list. The catalog is edited in place after open, and the form is told of
// it by a catalog_changed event, so the catalog has to stay alive while the form is open.
AppletInfo entry(const char16_t* type, const char16_t* name) {
    AppletInfo info;
    info.type = type;
    info.name = name;
    return info;
}

class ListFormTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        catalog_ = {
            {u"k1", entry(u"phone", u"Zeta")}, {u"k2", entry(u"sms", u"alpha")}, {u"k3", entry(u"email", u"Beta")}};
        form_ = std::make_unique<FormList>(properties_);
    }
    void TearDown() override {
        form_.reset();
        FormsTest::TearDown();
    }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> out;
        for (const auto& [key, name] : form_->entries())
            out.push_back(name);
        return out;
    }
    // The log is made just before the click, so the result leaves out whatever earlier opens and
    // ticks caused.
    std::vector<ServiceEvent> confirm() {
        EventLog events;
        form_->on_click(form_->confirm_button(), ButtonEvent{});
        return events.events;
    }

    AppletCatalog catalog_;
    std::unique_ptr<FormList> form_;
};

TEST_F(ListFormTest, SortsByNameWithoutCase) {
    form_->open(catalog_, u"link");
    // Plain character order would put both capitals first: Beta, Zeta, alpha.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"alpha", u"Beta", u"Zeta"}));
    EXPECT_EQ(form_->list()->count, 3);
    EXPECT_EQ(stack_entries(form_.get()), 1);
}

TEST_F(ListFormTest, ConfirmPostsTheTickedKeysInRowOrder) {
    form_->open(catalog_, u"setting");
    form_->on_select(form_->list(), 2);  // Zeta
    form_->on_select(form_->list(), 1);  // Beta, ticked twice: unticked
    form_->on_select(form_->list(), 1);
    form_->on_select(form_->list(), 0);  // alpha
    form_->on_select(form_->list(), 5);  // no such row
    const auto events = confirm();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].catalog_picked);
    EXPECT_EQ(events[0].key, u"setting");
    // Zeta was ticked before alpha, yet k2 comes first because alpha is row 0 and Zeta row 2;
    // neither tick order nor key order decides.
    EXPECT_EQ(events[0].picked_keys, (std::vector<std::u16string>{u"k2", u"k1"}));
    EXPECT_EQ(stack_entries(form_.get()), 0);

    form_->open(catalog_, u"link");  // ticks are not kept between opens
    const auto empty = confirm();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].catalog_picked);
    // Confirming without ticks still posts an event, so a receiver must accept an empty key list.
    EXPECT_TRUE(empty[0].picked_keys.empty());
}

TEST_F(ListFormTest, LockChangeClosesWithoutPosting) {
    form_->open(catalog_, u"link");
    form_->on_select(form_->list(), 0);
    EventLog events;
    ServiceEvent lock;
    lock.lock_changed = 1;
    services_->notify_all(lock);
    EXPECT_EQ(stack_entries(form_.get()), 0);
    // The log also receives the event sent by notify_all, so a count of one means that the form
    // added none, even with a row ticked.
    ASSERT_EQ(events.events.size(), 1u);  // the lock change itself
    EXPECT_FALSE(events.events[0].catalog_picked);
}

TEST_F(ListFormTest, ACatalogThatChangesWhileOpenKeepsTicksOfKeysStillThere) {
    form_->open(catalog_, u"link");
    form_->on_select(form_->list(), 0);  // alpha, k2
    form_->on_select(form_->list(), 2);  // Zeta, k1
    ServiceEvent changed;
    changed.catalog_changed = 1;

    catalog_[u"k0"] = entry(u"camera", u"aardvark");
    services_->notify_all(changed);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"aardvark", u"alpha", u"Beta", u"Zeta"}));
    EXPECT_EQ(form_->checks(), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(form_->list()->count, 4);

    catalog_.erase(u"k2");
    catalog_.erase(u"k0");
    services_->notify_all(changed);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Beta", u"Zeta"}));
    EXPECT_EQ(form_->checks(), (std::vector<bool>{false, true}));
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(form_->create_item(form_->list(), i), nullptr);
    EXPECT_EQ(form_->create_item(form_->list(), 2), nullptr);
}

TEST_F(ListFormTest, BuiltInEntriesShowTheirPictureAndTheProfileFollowsTheSoundProfile) {
    struct Case {
        int profile;
        const char16_t* node;
    };
    for (const Case& c : {Case{SOUND_RING, u"image6"}, Case{SOUND_VIBRATE, u"image7"}, Case{SOUND_SILENT, u"image8"}}) {
        // Set before the item is built, as the picture is checked straight after construction with
        // no event in between.
        services_->set_sound_profile(c.profile);
        AppletItem item(properties_, entry(u"profile", u"Profile"), form_->checks());
        const auto* source = dynamic_cast<ImageElement*>(item.find_child(c.node));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(item.image()->src, source->src) << c.profile;
        EXPECT_FALSE(item.icon()->visible);
        EXPECT_EQ(item.name()->text, u"Profile");
    }
    EXPECT_EQ(applet_type_index(u"clock"), 5);
    // A type without a built-in picture gives -1, so callers must check before using the result as
    // an index.
    EXPECT_EQ(applet_type_index(u"link"), -1);
}

}  // namespace
