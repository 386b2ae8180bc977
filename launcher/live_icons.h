#pragma once
// The icons that show a piece of the phone's state. Each reads its value afresh through the
// shell services whenever an event with status_refresh passes the bus, and once when it is built.
#include "foundation/date_time.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/progress_element.h"
#include "launcher/applet_icon.h"
#include "services/service_listener.h"

class LiveIcon : public AppletIcon, public ServiceListener {
public:
    void on_event(const ServiceEvent& event) override;
    // Reads the icon's value and shows it.
    virtual void refresh() = 0;

protected:
    // Loads the form, binds the caption and the delete marker, then the node in the button that
    // shows the reading.
    template <class Node>
    Node* load_reading(const Properties& properties, std::u16string_view form, std::u16string_view button,
                       std::u16string_view node) {
        load_form(properties, form, button);
        bind_caption();
        bind_delete_marker();
        return bind<Node>(*button_, node);
    }
    // The last step of construction: the caption, then the first reading.
    void show_first_reading(bool show_text, const std::u16string& caption_text);
};

class BatteryIcon : public LiveIcon {
public:
    BatteryIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"battery"; }
    void refresh() override;
    void click() override;

private:
    ProgressElement* progress_ = nullptr;
};

class MemoryIcon : public LiveIcon {
public:
    MemoryIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"memory"; }
    void refresh() override;
    void click() override;

private:
    TextElement* physical_ = nullptr;
};

// The missed-call, e-mail and text-message counters: an indicator shown while the count is not 0.
class CounterIcon : public LiveIcon {
public:
    void refresh() override;

protected:
    void build(const Properties& properties, std::u16string_view form, std::u16string_view button,
               const char16_t* caption, bool show_text);
    virtual int count() const = 0;

private:
    Element* indicator_ = nullptr;
    TextElement* count_text_ = nullptr;
};

class PhoneIcon : public CounterIcon {
public:
    PhoneIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"phone"; }
    void click() override;

protected:
    int count() const override;
};

class EmailIcon : public CounterIcon {
public:
    EmailIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"email"; }
    void click() override;

protected:
    int count() const override;
};

class SmsIcon : public CounterIcon {
public:
    SmsIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"sms"; }
    void click() override;

protected:
    int count() const override;
};

class CalendarIcon : public LiveIcon {
public:
    CalendarIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"calendar"; }
    std::u16string parameter() const override { return info_.shortcut_path; }
    void refresh() override;
    void click() override;
    // Shows the weekday and the day of the month of that date.
    void show(const DateTime& date);

private:
    TextElement* weekday_ = nullptr;
    TextElement* day_ = nullptr;
    DateTime date_;
    AppletInfo info_;
    const Properties& properties_;  // outlives the icon; the translation of later refreshes
};

// The synchronisation and sound-profile icons: a multinode whose frame is the state.
class FrameIcon : public LiveIcon {
public:
    void refresh() override;

protected:
    FrameIcon(const AppletInfo& info) : info_(info) {}
    void build(const Properties& properties, std::u16string_view form, std::u16string_view button,
               const char16_t* caption, bool show_text);
    virtual std::int32_t frame() const = 0;

    AppletInfo info_;

private:
    MultiNodeElement* indicator_ = nullptr;
};

class ActiveSyncIcon : public FrameIcon {
public:
    ActiveSyncIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"activesync"; }
    std::u16string parameter() const override { return info_.shortcut_path; }
    void click() override;

protected:
    std::int32_t frame() const override;
};

class ProfileIcon : public FrameIcon {
public:
    ProfileIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"profile"; }
    void click() override;

protected:
    std::int32_t frame() const override;
};

class ClockIcon : public LiveIcon {
public:
    ClockIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"clock"; }
    void refresh() override;
    void click() override;

private:
    TextElement* time_ = nullptr;
    AppletInfo info_;
};

// The memory load shown as a whole percentage, truncated; a value that is not a number shows 0.
std::u16string load_percent_text(double load);
