// The home-page icons: what create_icon builds from each keyword, the nodes each kind needs, the
// records the icons save, and the live icons' readings of the phone's state.
#include <cmath>
#include <functional>
#include <limits>
#include <typeinfo>

#include "foundation/date_time.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/progress_element.h"
#include "framework/elements/text_element.h"
#include "framework/skin/skin_errors.h"
#include "launcher/icon_page.h"
#include "launcher/launching_icons.h"
#include "launcher/live_icons.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

// Checks home-page icons as a page would use them: each test builds icons from a keyword against
// the fixture's test skin, then compares their nodes, captions, saved bytes or posted events.
// State reaches the live icons in two steps: a console command changes the device, and the icons
// read it either when they are built or on a status refresh sent over the service bus. Events go
// the other way, from a click through the icon's listener role to a log on the same bus. The last
// test repeats the construction against the two shipped skins.
class IconsTest : public LauncherTest {
protected:
    // The text of a text node below the icon's element of that id.
    static std::u16string text_of(Element& root, std::u16string_view id) {
        auto* text = dynamic_cast<TextElement*>(root.find_child(id));
        return text == nullptr ? u"<none>" : text->text;
    }
    static std::u16string caption(AppletIcon& icon) { return icon.caption()->text; }
};

// One row of the keyword table: the keyword, a test for the icon's class, the id the icon takes
// from its skin form, and the id of its button.
struct KindCase {
    std::u16string_view kind;
    std::function<bool(AppletIcon*)> is_class;
    std::u16string_view form;
    std::u16string_view button;
};

// Compares the exact dynamic type, so an icon of a derived class does not pass for its base as it
// would with dynamic_cast. The null test comes first because typeid on a dereferenced null pointer
// throws.
template <class T>
bool is(AppletIcon* icon) {
    return icon != nullptr && typeid(*icon) == typeid(T);
}

TEST_F(IconsTest, CreateIconBuildsTheClassFormAndButtonOfEachKeyword) {
    // "setting" takes the same form and button as "link", so only the class check and kind() tell
    // those two rows apart.
    const KindCase cases[] = {
        {u"link", is<LinkIcon>, u"LinkIcon", u"btnLink"},
        {u"plus", is<PlusIcon>, u"PlusIcon", u"btnPlus"},
        {u"battery", is<BatteryIcon>, u"BatteryIcon", u"btnBattery"},
        {u"phone", is<PhoneIcon>, u"PhoneIcon", u"btnPhone"},
        {u"sms", is<SmsIcon>, u"SmsIcon", u"btnSms"},
        {u"email", is<EmailIcon>, u"EmailIcon", u"btnEmail"},
        {u"setting", is<SettingIcon>, u"LinkIcon", u"btnLink"},
        {u"task", is<TaskIcon>, u"TaskIcon", u"btnTask"},
        {u"contact", is<ContactIcon>, u"ContactIcon", u"btnContact"},
        {u"calendar", is<CalendarIcon>, u"CalendarIcon", u"btnCalendar"},
        {u"memory", is<MemoryIcon>, u"MemoryIcon", u"btnMemory"},
        {u"activesync", is<ActiveSyncIcon>, u"ActiveSyncIcon", u"btnActiveSync"},
        {u"profile", is<ProfileIcon>, u"ProfileIcon", u"btnProfile"},
        {u"camera", is<CameraIcon>, u"CameraIcon", u"btnCamera"},
        {u"ie", is<IEIcon>, u"IEIcon", u"btnIE"},
        {u"clock", is<ClockIcon>, u"ClockIcon", u"btnClock"},
    };
    for (const KindCase& c : cases) {
        // Copying UTF-16 units into chars is enough here because the keywords are plain ASCII.
        SCOPED_TRACE(std::string(c.kind.begin(), c.kind.end()));
        std::unique_ptr<AppletIcon> icon = make(c.kind);
        ASSERT_TRUE(c.is_class(icon.get()));
        EXPECT_EQ(icon->id, c.form);
        ASSERT_NE(icon->button(), nullptr);
        EXPECT_EQ(icon->button()->id, c.button);
        // The icon is its own button's listener; this link is what carries a press to on_click.
        EXPECT_EQ(icon->button()->button_listener, icon.get());
        EXPECT_EQ(icon->kind(), c.kind);
        EXPECT_TRUE(icon->caption()->visible);
    }
    // Keywords match whole and with their case: "Plus" and "IE" differ from known ones by case,
    // "links" by one letter, and the empty keyword is unknown too. The result is a null pointer,
    // not an exception.
    for (std::u16string_view unknown : {u"Plus", u"", u"links", u"IE"})
        EXPECT_EQ(make(unknown), nullptr);
}

TEST_F(IconsTest, MissingNodesRaiseTheSkinExceptionsNamingThem) {
    // Replaces the skin that SetUp loaded, so the icons below are built from the damaged forms.
    ASSERT_TRUE(properties_.load_skin(u"\\Skins\\broken.skin", phone_screen()));
    // What each kind's failure names: the parent and child, or the missing form ("" as child).
    const struct {
        std::u16string_view kind;
        std::u16string parent, child;
    } cases[] = {
        {u"phone", u"indicator", u"text"},
        {u"link", u"LinkIcon", u"delete"},  // the link icon's marker must be a button
        {u"battery", u"BatteryIcon", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.begin(), c.kind.end()));
        std::u16string parent = u"<none>", child;
        try {
            make(c.kind);
        } catch (const tavrin::NodeNotFound& e) {
            parent = e.parent_id;
            child = e.child_id;
        } catch (const tavrin::NodeNotFoundInSkin& e) {
            parent = e.name;
        }
        EXPECT_EQ(parent, c.parent);
        EXPECT_EQ(child, c.child);
    }
    // A failed icon leaves no listener behind on the bus.
    const std::size_t listeners = services_->listener_count();
    // The count was taken after the earlier failures, so this checks one more failed construction
    // by itself: a listener left registered would make the count one higher.
    EXPECT_THROW(make(u"phone"), tavrin::NodeNotFound);
    EXPECT_EQ(services_->listener_count(), listeners);
}

// A record is the page as four little-endian bytes, then the kind and the parameter as strings
// with their length in front. The parameter depends on the kind: a contact saves its id in
// decimal, a setting its key, link, calendar and camera the shortcut path. Plus and clock save an
// empty one even though they are given a shortcut.
TEST_F(IconsTest, RecordsAreThePageTheKindAndTheParameter) {
    AppletInfo contact;
    contact.contact.id = 17;
    AppletInfo shortcut;
    shortcut.shortcut_path = u"\\Windows\\Start Menu\\Programs\\Calc.lnk";
    AppletInfo setting;
    setting.settings_key = u"cplmain.cpl,3";
    // The battery row spells its bytes out instead of using record(): 4 for the page, 1 for the
    // length 7, 14 for seven UTF-16 units and 1 for the empty parameter, 20 in all. The literal is
    // split after \x07 because a following "b" would be taken as another hex digit, and its length
    // is given because of the embedded zeros.
    struct Case {
        std::u16string_view kind;
        AppletInfo info;
        std::uint32_t page;
        std::string bytes;
    } cases[] = {
        {u"battery", {}, 2, std::string("\x02\x00\x00\x00\x07", 5) + std::string("b\0a\0t\0t\0e\0r\0y\0", 14) + '\0'},
        {u"contact", contact, 0, record(0, u"contact", u"17")},
        {u"link", shortcut, 1, record(1, u"link", shortcut.shortcut_path)},
        {u"calendar", shortcut, 0, record(0, u"calendar", shortcut.shortcut_path)},
        {u"camera", shortcut, 0, record(0, u"camera", shortcut.shortcut_path)},
        {u"setting", setting, 4, record(4, u"setting", u"cplmain.cpl,3")},
        {u"plus", shortcut, 0, record(0, u"plus")},
        {u"clock", shortcut, 3, record(3, u"clock")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.begin(), c.kind.end()));
        MemoryWriter writer;
        EXPECT_TRUE(make(c.kind, c.info)->save(writer, c.page));
        EXPECT_EQ(writer.bytes, c.bytes);
    }
    // A write that fails ends the record with false; what went before stays written.
    MemoryWriter short_writer;
    // MemoryWriter takes a write whole or not at all. The page and the length byte make 5 bytes;
    // the 14 bytes of text would bring the total to 19, past 6, so none of them arrive and save
    // must stop there.
    short_writer.fail_after = 6;
    EXPECT_FALSE(make(u"battery")->save(short_writer, 2));
    EXPECT_EQ(short_writer.bytes, std::string("\x02\x00\x00\x00\x07", 5));
}

TEST_F(IconsTest, OnlyIconsWithAMarkerShowOne) {
    for (std::u16string_view kind : {u"plus", u"task"}) {
        std::unique_ptr<AppletIcon> icon = make(kind);
        // Asking an icon without a "delete" node for its marker must do nothing, so a caller can
        // switch a mixed set of icons without checking each kind.
        icon->set_delete_marker(true);
        EXPECT_FALSE(icon->has_delete_marker());
        EXPECT_EQ(icon->find_child(u"delete"), nullptr);
    }
    for (std::u16string_view kind : {u"battery", u"link", u"setting", u"contact", u"clock"}) {
        std::unique_ptr<AppletIcon> icon = make(kind);
        ASSERT_TRUE(icon->has_delete_marker());
        // The marker starts hidden and shows after the call.
        EXPECT_FALSE(icon->delete_marker()->visible);
        icon->set_delete_marker(true);
        EXPECT_TRUE(icon->delete_marker()->visible);
    }
}

TEST_F(IconsTest, CaptionsAreTranslatedExceptTheCalendarsShortcutName) {
    AppletInfo camera;
    camera.shortcut_path = u"\\Windows\\Start Menu\\camera.lnk";
    AppletInfo calendar;
    calendar.shortcut_path = u"\\Windows\\Start Menu\\Sms.lnk";  // "Sms" has a translation
    AppletInfo setting;
    setting.name = u"Sounds";
    EXPECT_EQ(caption(*make(u"plus")), u"Menu");
    EXPECT_EQ(caption(*make(u"sms")), u"Messages");
    EXPECT_EQ(caption(*make(u"camera", camera)), u"Camera");
    // The browser icon is given the camera's shortcut and shows "Camera", so its caption follows
    // the shortcut and not the keyword.
    EXPECT_EQ(caption(*make(u"ie", camera)), u"Camera");
    // The same word would come out as "Messages" if it were translated, as the sms icon's caption
    // shows; the calendar keeps the shortcut's file name.
    EXPECT_EQ(caption(*make(u"calendar", calendar)), u"Sms");
    EXPECT_EQ(caption(*make(u"setting", setting)), u"Sounds");
    EXPECT_EQ(caption(*make(u"link")), u"");
}

TEST_F(IconsTest, LiveIconsShowWhatTheConsoleSetAfterOneRefresh) {
    // Each command runs as a separate process that changes the test device. They come before the
    // icons are made because construction takes the first reading.
    ASSERT_TRUE(devicectl("power battery 40"));
    ASSERT_TRUE(devicectl("memory phys 1000 1"));
    ASSERT_TRUE(devicectl("unread calls 0"));
    ASSERT_TRUE(devicectl("unread email 3"));
    ASSERT_TRUE(devicectl("unread sms 0"));
    ASSERT_TRUE(devicectl("connection desktop off"));
    ASSERT_TRUE(devicectl("sound ring"));
    std::unique_ptr<AppletIcon> battery = make(u"battery"), memory = make(u"memory"), phone = make(u"phone"),
                                email = make(u"email"), sms = make(u"sms"), sync = make(u"activesync"),
                                profile = make(u"profile");
    // Looks the node up on each call, so the same lambda serves before and after the refresh.
    auto fraction = [&] { return dynamic_cast<ProgressElement&>(*battery->find_child(u"power_progress")).fraction; };
    auto frame = [](AppletIcon& icon) {
        return dynamic_cast<MultiNodeElement&>(*icon.find_child(u"indicator")).current;
    };
    auto indicator = [](AppletIcon& icon) { return icon.find_child(u"indicator")->visible; };
    auto count = [](AppletIcon& icon) { return text_of(*icon.find_child(u"indicator"), u"text"); };

    // The first reading comes with the icon.
    EXPECT_DOUBLE_EQ(fraction(), 0.4);
    EXPECT_EQ(text_of(*memory, u"phys"), u"99%");  // 0.999 is not rounded up
    EXPECT_FALSE(indicator(*phone));
    EXPECT_EQ(count(*phone), u"0");  // set also when hidden
    EXPECT_TRUE(indicator(*email));
    EXPECT_EQ(count(*email), u"3");
    EXPECT_EQ(frame(*sync), 0);
    EXPECT_EQ(frame(*profile), 0);

    // These change the device but tell the icons nothing; until an event arrives, the readings
    // above must stay.
    ASSERT_TRUE(devicectl("power battery 75"));
    ASSERT_TRUE(devicectl("memory phys 0 0"));
    ASSERT_TRUE(devicectl("unread calls 3"));
    ASSERT_TRUE(devicectl("unread email 0"));
    ASSERT_TRUE(devicectl("connection desktop USB"));
    ASSERT_TRUE(devicectl("sound silent"));
    // Another flag changes nothing.
    ServiceEvent other;
    other.open_task_list = other.tasks_changed = 1;
    // The event reaches the same listeners as a refresh but lacks status_refresh, so the battery
    // must still show 0.4 although the device is at 75 percent.
    services_->notify_all(other);
    EXPECT_DOUBLE_EQ(fraction(), 0.4);
    EXPECT_FALSE(indicator(*phone));
    EXPECT_EQ(frame(*profile), 0);

    // One event with status_refresh set brings all seven icons up to date.
    refresh();
    EXPECT_DOUBLE_EQ(fraction(), 0.75);
    EXPECT_EQ(text_of(*memory, u"phys"), u"0%");  // a total of 0
    EXPECT_TRUE(indicator(*phone));
    EXPECT_EQ(count(*phone), u"3");
    EXPECT_FALSE(indicator(*email));
    EXPECT_EQ(count(*email), u"0");
    EXPECT_EQ(frame(*sync), 1);
    EXPECT_EQ(frame(*profile), 2);
}

// The percentage is cut, not rounded: 0.999 gives 99.9 and shows 99%, -0.004 gives -0.4 and shows
// 0%. NaN and infinity have no integer value to convert to, so they show 0% as well.
TEST(LoadPercent, TruncatesAndShowsZeroForNoNumber) {
    const struct {
        double load;
        const char16_t* text;
    } cases[] = {{0.999, u"99%"}, {0.5, u"50%"},         {0.0, u"0%"},
                 {1.0, u"100%"},  {std::nan(""), u"0%"}, {std::numeric_limits<double>::infinity(), u"0%"},
                 {-0.004, u"0%"}};
    for (const auto& c : cases)
        EXPECT_EQ(load_percent_text(c.load), c.text) << c.load;
}

TEST_F(IconsTest, CalendarShowsTheTranslatedWeekdayAndTheDay) {
    AppletInfo info;
    std::unique_ptr<AppletIcon> icon = make(u"calendar", info);
    auto& calendar = dynamic_cast<CalendarIcon&>(*icon);
    // Zero-initialised, so wDayOfWeek stays 0 throughout; the different weekday names below have
    // to come from the date.
    SYSTEMTIME sunday{};
    sunday.wYear = 2026;
    sunday.wMonth = 12;
    sunday.wDay = 27;  // a Sunday
    sunday.wHour = 12;
    calendar.show(DateTime(sunday));
    EXPECT_EQ(text_of(*icon, u"dayofweek"), u"Sunday");
    EXPECT_EQ(text_of(*icon, u"day"), u"27");
    // The index 5 for Saturday fits a week counted from Monday as 0. A key without a translation
    // is shown as it is, which makes the number visible here.
    sunday.wDay = 26;  // Saturday: the language file has no key, which shows itself
    calendar.show(DateTime(sunday));
    EXPECT_EQ(text_of(*icon, u"dayofweek"), u"DAY_OF_WEEK_5");
    EXPECT_EQ(text_of(*icon, u"day"), u"26");
    // A refresh shows today.
    refresh();
    EXPECT_EQ(text_of(*icon, u"day"), DateTime::now().day_text());
}

// The posted point is the middle of the icon with the fractions dropped before adding: x is 100
// from 100.7 plus 30 from 61 / 2, giving 130, where adding first would give 131. The profile icon
// posts 0, 0 instead.
TEST_F(IconsTest, RequestIconsPostTheirEventWithTheIconsCentre) {
    AppletInfo info;
    info.contact.id = 17;
    struct Case {
        std::u16string_view kind;
        std::uint8_t ServiceEvent::*flag;
        std::int32_t x, y;
    } cases[] = {
        {u"plus", &ServiceEvent::open_plus_menu, 130, 86},
        {u"task", &ServiceEvent::open_task_list, 130, 86},
        {u"contact", &ServiceEvent::open_contact, 130, 86},
        {u"profile", &ServiceEvent::open_profile_menu, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.begin(), c.kind.end()));
        std::unique_ptr<AppletIcon> icon = make(c.kind, info);
        icon->position = {100.7, 50.2};
        icon->set_horizontal(0, 61);
        icon->set_vertical(0, 73);
        // A new log for each case, so the size of 1 counts this click's events alone.
        EventLog log;
        icon->on_click(icon->button(), ButtonEvent{});
        ASSERT_EQ(log.events.size(), 1u);
        const ServiceEvent& event = log.events[0];
        EXPECT_EQ(event.*c.flag, 1);
        EXPECT_EQ(event.point.x, c.x);
        EXPECT_EQ(event.point.y, c.y);
        EXPECT_EQ(event.contact_id, c.kind == u"contact" ? 17 : 0);
        // Exactly one of the four request flags may be set; the flag check above would not notice
        // a second one.
        EXPECT_EQ(event.open_plus_menu + event.open_task_list + event.open_contact + event.open_profile_menu, 1);
    }
    // A click on another button of an icon is not the icon's.
    std::unique_ptr<AppletIcon> contact = make(u"contact", info);
    EventLog log;
    // A null button differs from the icon's own button, so on_click must return without posting.
    contact->on_click(nullptr, ButtonEvent{});
    EXPECT_TRUE(log.events.empty());
}

TEST_F(IconsTest, TheShippedSkinsHoldEveryIconAndThePage) {
    for (const char16_t* skin : {u"default", u"night"}) {
        SCOPED_TRACE(std::string(skin, skin + std::char_traits<char16_t>::length(skin)));
        // Each pass loads another skin into the same properties, and the icons and the form below
        // are built from it.
        ASSERT_TRUE(properties_.load_skin(std::u16string(u"\\Program Files\\Brisavel\\skins\\bin\\") + skin + u".skin",
                                          phone_screen()));
        for (std::u16string_view kind :
             {u"link", u"plus", u"battery", u"phone", u"sms", u"email", u"setting", u"task", u"contact", u"calendar",
              u"memory", u"activesync", u"profile", u"camera", u"ie", u"clock"})
            EXPECT_NO_THROW(make(kind)) << std::string(kind.begin(), kind.end());
        FormElement form;
        ASSERT_TRUE(form.reload(properties_, u"FormMain"));
        // The node must exist and also be an IconPage; a node of another type under that id gives
        // null here.
        EXPECT_NE(dynamic_cast<IconPage*>(form.find_child(u"page")), nullptr);
        // The form built from this skin is taken down before the next pass loads another one.
        form.destroy();
    }
}

}  // namespace
