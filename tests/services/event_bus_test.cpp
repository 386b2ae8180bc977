// The event bus: every listener, in subscription order, synchronously, also while listeners come
// and go during a delivery.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/service_event.h"
#include "services/service_listener.h"
#include "tests/services/services_fixture.h"

namespace {

using Journal = std::vector<std::string>;

// Writes "<name> <flags>" for every event and then runs its reaction, if any.
class JournalListener : public ServiceListener {
public:
    // The journal is kept by reference and shared by the listeners of a test, so each test
    // declares it before them and it outlives them. There is no subscribe call: constructing a
    // listener is enough to put it on the bus.
    JournalListener(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}

    void on_event(const ServiceEvent& event) override {
        std::string flags;
        // Letters are added in this fixed order, whichever order a test sets the fields in, so the
        // expected strings are always spelled R, C, T, K, L.
        if (event.status_refresh)
            flags += "R";
        if (event.catalog_changed)
            flags += "C";
        if (event.tasks_changed)
            flags += "T";
        if (event.contacts_changed)
            flags += "K";
        if (event.lock_changed)
            flags += "L";
        // The entry is written before the reaction runs, so whatever the reaction causes appears
        // after it in the journal.
        journal_.push_back(name_ + " " + flags);
        if (reaction)
            reaction(event);
    }

    // Empty unless a test sets it. It runs inside the delivery, which is how the tests send events
    // and make or destroy listeners halfway through one.
    std::function<void(const ServiceEvent&)> reaction;

private:
    Journal& journal_;
    std::string name_;
};

class EventBus : public ServicesTest {};

TEST_F(EventBus, EventWithoutFlagsReachesEveryListenerInSubscriptionOrder) {
    // The services object has to exist before the first listener is constructed, since
    // construction is what subscribes.
    services();
    Journal journal;
    JournalListener first(journal, "1");
    JournalListener second(journal, "2");
    JournalListener third(journal, "3");
    services().notify_all(ServiceEvent{});
    EXPECT_EQ(journal, (Journal{"1 ", "2 ", "3 "}));
}

TEST_F(EventBus, ActivationEventWithSeveralFlagsIsDeliveredOnce) {
    services();
    Journal journal;
    JournalListener first(journal, "1");
    JournalListener second(journal, "2");
    ServiceEvent activation;
    activation.catalog_changed = activation.status_refresh = activation.tasks_changed = activation.contacts_changed = 1;
    services().notify_all(activation);
    EXPECT_EQ(journal, (Journal{"1 RCTK", "2 RCTK"}));
}

TEST_F(EventBus, NestedEventReachesAllListenersBeforeTheOuterOneGoesOn) {
    services();
    Journal journal;
    JournalListener first(journal, "1");
    JournalListener second(journal, "2");
    JournalListener third(journal, "3");
    second.reaction = [&](const ServiceEvent& event) {
        // The nested event comes back to this same listener. It carries only lock_changed, so the
        // check ends the recursion after one level; without it each delivery would start another.
        if (!event.status_refresh)
            return;
        ServiceEvent nested;
        nested.lock_changed = 1;
        services().notify_all(nested);
    };
    ServiceEvent refresh;
    refresh.status_refresh = 1;
    services().notify_all(refresh);
    // The refresh reaches 1 and 2, then 2 sends the lock event, which runs through 1, 2 and 3
    // before 3 sees the refresh.
    EXPECT_EQ(journal, (Journal{"1 R", "2 R", "1 L", "2 L", "3 L", "3 R"}));
}

TEST_F(EventBus, ListenerMadeDuringDeliveryIsReachedInItsTurn) {
    services();
    Journal journal;
    JournalListener first(journal, "1");
    std::unique_ptr<JournalListener> late;
    first.reaction = [&](const ServiceEvent&) {
        // The reaction runs again in the second delivery, where the check keeps the listener made
        // in the first one.
        if (!late)
            late = std::make_unique<JournalListener>(journal, "late");
    };
    JournalListener second(journal, "2");
    services().notify_all(ServiceEvent{});
    EXPECT_EQ(journal, (Journal{"1 ", "2 ", "late "}));
    journal.clear();
    services().notify_all(ServiceEvent{});
    EXPECT_EQ(journal, (Journal{"1 ", "2 ", "late "}));
}

TEST_F(EventBus, ListenerDestroyedDuringDeliveryIsNotCalledAgain) {
    services();
    Journal journal;
    auto doomed = std::make_unique<JournalListener>(journal, "doomed");
    JournalListener first(journal, "1");
    auto later = std::make_unique<JournalListener>(journal, "later");
    JournalListener last(journal, "last");
    first.reaction = [&](const ServiceEvent&) {
        // By now doomed has been called and later has not, so one removal lies before the current
        // place in the order and one after it. Neither may make the bus skip last. In the second
        // delivery both pointers are already null and the resets do nothing.
        doomed.reset();
        later.reset();
    };
    services().notify_all(ServiceEvent{});
    EXPECT_EQ(journal, (Journal{"doomed ", "1 ", "last "}));
    journal.clear();
    services().notify_all(ServiceEvent{});
    EXPECT_EQ(journal, (Journal{"1 ", "last "}));
    EXPECT_EQ(services().listener_count(), 2u);
}

TEST_F(EventBus, DestroyedListenerReceivesNothingFurther) {
    services();
    Journal journal;
    JournalListener kept(journal, "kept");
    {
        JournalListener gone(journal, "gone");
        services().notify_all(ServiceEvent{});
    }
    services().notify_all(ServiceEvent{});
    EXPECT_EQ(journal, (Journal{"kept ", "gone ", "kept "}));
}

TEST_F(EventBus, SecondServicesObjectIsFatal) {
    services();
    // The constructor ends the process, so the statement runs as a death test in a child process
    // and the test run itself goes on.
    EXPECT_EXIT(ShellServices second(0), testing::ExitedWithCode(1), "");
}

}  // namespace
