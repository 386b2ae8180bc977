// The lock panel of the home form: the knob, its rest and spring-back, the unlock, the codes
// the background program reads from the lock queue, the status row and the drag hint.
#include "framework/elements/multinode_element.h"
#include "framework/elements/text_element.h"
#include "launcher/form_list.h"
#include "launcher/form_splash.h"
#include "launcher/form_task.h"
#include "tests/launcher/shell_fixture.h"

namespace {

// Locks and unlocks the home form by set_lock and by dragging the knob, and checks the form stack,
// the log and the codes in the lock queue. Both reader_.codes() and new_lines() hand over what
// came since their last call, so some calls just discard old output. A drag changes knob_x at
// once, while the slider's laid-out position follows at the next layout, and the unlock test
// depends on that difference.
constexpr int REST = 8;  // the knob's design rest of 4 at the scale of 2

class LockPanelTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(reader_.is_open());
        build();
        // Drops the lines logged while building, so that a test compares its own lines alone.
        new_lines();
    }
    // Measured from the panel's left edge, which makes it comparable with knob_x once a layout has
    // run.
    int knob_laid_out_x() const { return form_->slider()->x - form_->lockpanel()->x; }
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            form_->life_cycle(0.02);
    }

    LockQueueReader reader_;
};

TEST_F(LockPanelTest, LockingWritesDoneAndLogsOnlyItsValue) {
    form_->set_lock(true);
    EXPECT_TRUE(form_->is_locked());
    EXPECT_FALSE(form_->page()->effectively_enabled());
    EXPECT_EQ(reader_.codes(), (std::vector<int>{16}));
    // Locking puts 16 in the queue without logging the write, whereas unlocking below logs the
    // queue's creation and the write of 17.
    EXPECT_EQ(new_lines(), (std::vector<std::string>{"lock value=true"}));

    form_->set_lock(false);
    EXPECT_FALSE(form_->is_locked());
    EXPECT_TRUE(form_->page()->effectively_enabled());
    EXPECT_EQ(reader_.codes(), (std::vector<int>{17}));
    EXPECT_EQ(new_lines(), (std::vector<std::string>{"lock value=false", "queue create", "queue write"}));
}

TEST_F(LockPanelTest, KnobStaysRightOfItsRestAndSpringsBackWhenReleased) {
    form_->set_lock(true);
    layout();
    EXPECT_EQ(form_->knob_start_x(), REST);
    drag_knob(-30);
    // From 8, a drag of -30 would reach -22; the knob is held at its rest instead.
    EXPECT_EQ(form_->knob_x(), REST);
    EXPECT_EQ(form_->slider()->border_min.x, REST);

    // The press must come first: the spring-back runs in life_cycle and is held off while the knob
    // is pressed.
    press_knob(true);
    drag_knob(55);
    EXPECT_EQ(form_->knob_x(), REST + 55);
    frames(3);
    EXPECT_EQ(form_->knob_x(), REST + 55) << "a held knob does not move back";
    press_knob(false);
    frames(2);
    // The knob was at 63, and two frames of 10 bring it to 43, which is 8 + 35.
    EXPECT_EQ(form_->knob_x(), REST + 35) << "10 pixels a frame";
    frames(3);
    EXPECT_EQ(form_->knob_x(), REST + 5);
    frames(1);
    // It stood at 13, so a full step would end at 3; the last step is cut short at 8.
    EXPECT_EQ(form_->knob_x(), REST) << "never past the rest";
    EXPECT_EQ(form_->slider()->border_min.x, REST);
    EXPECT_TRUE(form_->is_locked());
}

TEST_F(LockPanelTest, KnobUnlocksAtTheFirstDragThatFindsItLaidOutAtTheRightEdge) {
    // A form 240 wide with a knob 40 wide and a right border of 8 unlocks from x 192.
    form_->set_lock(true);
    layout(240, 320);
    ASSERT_EQ(form_->slider()->width, 40);
    ASSERT_EQ(form_->slider()->border_max.x, 8);
    // Discards the code and the log lines from locking, so the checks at the end see the unlock
    // alone.
    reader_.codes();
    new_lines();

    drag_knob(100);  // laid out at the rest still
    layout(240, 320);
    EXPECT_EQ(knob_laid_out_x(), 108);
    drag_knob(84);  // to 192, but the test sees 108
    EXPECT_TRUE(form_->is_locked());
    layout(240, 320);
    EXPECT_EQ(knob_laid_out_x(), 192);
    EXPECT_TRUE(new_lines().empty());
    // Moves nothing, but runs the edge test again, now that the layout has put the knob at 192.
    drag_knob(0);
    EXPECT_FALSE(form_->is_locked());
    EXPECT_FALSE(form_->profiles()->parent->visible);
    EXPECT_TRUE(form_->page()->effectively_enabled());
    EXPECT_EQ(form_->knob_x(), REST);
    EXPECT_EQ(reader_.codes(), (std::vector<int>{17}));
    // This path logs no "lock value=false" line, unlike set_lock(false), and it also removes the
    // modal form.
    EXPECT_EQ(new_lines(), (std::vector<std::string>{"send message", "queue create", "queue write", "remove_modal_form",
                                                     "remove_modal_form done"}));
}

TEST_F(LockPanelTest, LockWhileTheKnobIsHeldOrSpringingKeepsItsRest) {
    form_->set_lock(true);
    layout();
    press_knob(true);
    drag_knob(60);
    form_->set_lock(true);  // a second "lock" while held
    // The knob stood at 68 when the second lock came. Taking the rest from its current position
    // would make 68 the new rest, and the knob could no longer return to 8.
    EXPECT_EQ(form_->knob_start_x(), REST);
    EXPECT_EQ(form_->knob_x(), REST);
    EXPECT_EQ(form_->slider()->border_min.x, REST);

    press_knob(false);
    drag_knob(60);
    // One frame takes the knob from 68 to 58, so the next lock finds it between the drag and its
    // rest.
    frames(1);  // springing back
    form_->set_lock(true);
    EXPECT_EQ(form_->knob_start_x(), REST);
    EXPECT_EQ(form_->knob_x(), REST);
    drag_knob(-20);
    // The left limit has to survive the repeated lock too: 8 - 20 would be -12.
    EXPECT_EQ(form_->knob_x(), REST);
}

TEST_F(LockPanelTest, LockingClosesTheMenuAndTheTutorial) {
    ServiceEvent plus;
    plus.open_plus_menu = 1;
    services_->notify_all(plus);
    ASSERT_TRUE(on_stack(&form_->popup_menu()));
    form_->set_lock(true);
    EXPECT_FALSE(on_stack(&form_->popup_menu()));

    form_->set_lock(false);
    form_->show_splash(true);
    ASSERT_TRUE(on_stack(&form_->splash()));
    form_->set_lock(true);
    EXPECT_FALSE(on_stack(&form_->splash()));
    // Closing the tutorial must leave the home form itself on the stack.
    EXPECT_TRUE(on_stack(form_.get()));
}

TEST_F(LockPanelTest, LockChangeClosesTheOpenSecondaryForms) {
    form_->task_form().open(Point{});
    form_->list_form().open(services_->applications(), u"link");
    ASSERT_TRUE(on_stack(&form_->task_form()));
    form_->set_lock(true);
    EXPECT_FALSE(on_stack(&form_->task_form()));
    EXPECT_FALSE(on_stack(&form_->list_form()));
}

TEST_F(LockPanelTest, StatusRefreshFollowsThePhone) {
    ASSERT_TRUE(devicectl("connection network on"));
    ASSERT_TRUE(devicectl("bluetooth on"));
    ASSERT_TRUE(devicectl("phone operator none"));
    refresh();
    // Hidden panel: the connection nodes follow, the texts stay.
    EXPECT_TRUE(form_->wifi_node()->visible);
    EXPECT_TRUE(form_->bluetooth_node()->visible);
    EXPECT_TRUE(form_->time_text()->text.empty());
    EXPECT_TRUE(form_->operator_button()->text.empty());

    ASSERT_TRUE(devicectl("connection network off"));
    ASSERT_TRUE(devicectl("sound vibrate"));
    // No refresh() comes before this, so locking itself has to bring the status row up to date,
    // including the texts left empty while the panel was hidden.
    form_->set_lock(true);
    EXPECT_FALSE(form_->wifi_node()->visible);
    EXPECT_FALSE(form_->time_text()->text.empty());
    EXPECT_EQ(form_->operator_button()->text, u"No service");
    EXPECT_EQ(form_->profiles()->current, 1);
}

TEST_F(LockPanelTest, ASkinChangeShowsThePhonesConnectionsAtOnce) {
    for (const bool on : {false, true}) {
        ASSERT_TRUE(devicectl(on ? "connection network on" : "connection network off"));
        ASSERT_TRUE(devicectl(on ? "bluetooth on" : "bluetooth off"));
        // Sets the node to the wrong state on purpose, so the check passes only if the skin reload
        // reads the phone again.
        form_->wifi_node()->set_visible(!on);
        properties_.send_reload_skin();
        EXPECT_EQ(form_->wifi_node()->visible, on);
        EXPECT_EQ(form_->bluetooth_node()->visible, on);
    }
}

}  // namespace

// The drag hint, on a device where it has not been shown yet.
class DragHintTest : public ShellTest {};

TEST_F(DragHintTest, ShowsOnceAtTheFirstDragModeAndRemembersIt) {
    // Written before build() because the form already reports first_hint() right after it is
    // built.
    ASSERT_TRUE(registry_set_dword(BRISAVEL_KEY, u"First", 1));
    build();
    ASSERT_TRUE(form_->first_hint());
    IconPage& page = *form_->page();
    page.mouse_button({60, 60, 0, true, false});
    // Runs frames until the long press counts, with a limit of 12 (1.2 seconds) so that a failure
    // ends the loop.
    for (int i = 0; i < 12 && !page.is_drag_mode(); ++i)
        form_->life_cycle(0.1);
    ASSERT_TRUE(page.is_drag_mode());
    // One more frame lets the form notice that the page has entered drag mode and show the hint.
    form_->life_cycle(0.02);
    EXPECT_TRUE(form_->dragpanel()->visible);
    EXPECT_FALSE(page.effectively_enabled());
    EXPECT_FALSE(form_->first_hint());
    // Starts at 1 so that the 0 checked below must come from the registry.
    DWORD first = 1;
    ASSERT_TRUE(registry_get_dword(BRISAVEL_KEY, u"First", first));
    EXPECT_EQ(first, 0u);

    // The release still reaches the page through its capture; nothing is picked up afterwards.
    page.mouse_button({60, 60, 700, false, false});
    EXPECT_EQ(page.dragged_icon(), nullptr);
    ButtonEvent click;
    form_->on_click(static_cast<ButtonElement*>(form_->dragpanel()->find_child(u"btnBack")), click);
    EXPECT_FALSE(form_->dragpanel()->visible);
    EXPECT_TRUE(page.effectively_enabled());
    form_->life_cycle(0.02);
    EXPECT_FALSE(form_->dragpanel()->visible) << "shown once";
}
