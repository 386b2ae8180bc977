#pragma once
// A subscriber of the event bus. Building one subscribes it to the ShellServices instance, which
// must exist for the listener's whole life; destroying it unsubscribes it.
struct ServiceEvent;

class ServiceListener {
public:
    ServiceListener();
    virtual ~ServiceListener();
    ServiceListener(const ServiceListener&) = delete;
    ServiceListener& operator=(const ServiceListener&) = delete;

    // Every event reaches every listener; each tests the flags it cares about.
    virtual void on_event(const ServiceEvent&) {}
};
