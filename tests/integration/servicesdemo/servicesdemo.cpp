// A small program for people and tests: it runs the shell services with two listeners that
// write down every event and the phone state they read, one line each, to the file named by
// ORV_SERVICESDEMO_RECORD (appended to; none: standard output).
//
//   ORV_SERVICESDEMO_NAME        the application name (default "ServicesDemo")
//   ORV_SERVICESDEMO_REFRESH_MS  when set, a status refresh is sent at that interval
//
// A refresh is also sent on every activation of the window. The command line, or one handed
// over by a later start, may hold a word and its argument: "call NUMBER", "sms NUMBER",
// "email ADDRESS" or "url URL". The record starts with "pid N", "lines open N" and "ready". Caller ids of incoming
// calls are written as "caller ID" and changes of a line's ring count as "ring N".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "framework/app/application.h"
#include "framework/app/application_listener.h"
#include "platform/kernel.h"
#include "platform/utf8.h"
#include "platform/window/window.h"
#include "services/service_event.h"
#include "services/service_listener.h"
#include "services/shell_services.h"
#include "services/sound_library.h"
#include "tests/integration/demo_record.h"

namespace {

std::string env(const char* name, const std::string& fallback = {}) { return demo_env(name, fallback); }

class Record : public DemoRecord {
public:
    Record() : DemoRecord("ORV_SERVICESDEMO_RECORD") {}
};

std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

class DemoServices : public ShellServices {
public:
    explicit DemoServices(Record& record) : ShellServices(0), record_(record) {}
    bool on_caller_id(TelephoneLine& line, const std::u16string& caller_id) override {
        record_.line("caller " + to_utf8(caller_id));
        return ShellServices::on_caller_id(line, caller_id);
    }

private:
    Record& record_;
};

// Writes each event's flags and what it reads of the phone on a refresh.
class DemoListener : public ServiceListener {
public:
    DemoListener(Record& record, int number) : record_(record), number_(number) {}

    void on_event(const ServiceEvent& event) override {
        std::string text = "listener " + std::to_string(number_);
        const struct {
            std::uint8_t flag;
            const char* name;
        } flags[] = {{event.status_refresh, "status_refresh"},     {event.catalog_changed, "catalog_changed"},
                     {event.tasks_changed, "tasks_changed"},       {event.contacts_changed, "contacts_changed"},
                     {event.lockup_requested, "lockup_requested"}, {event.layout_changed, "layout_changed"}};
        for (const auto& f : flags)
            if (f.flag)
                text += std::string(" ") + f.name;
        if (event.status_refresh)
            text += read_state();
        record_.line(text);
    }

private:
    static std::string read_state() {
        const ShellServices& s = *ShellServices::instance();
        double physical = 0, virtual_memory = 0;
        s.memory_load(physical, virtual_memory);
        return " battery " + fixed(s.battery_level()) + " memory " + fixed(physical) + " sms " +
               std::to_string(s.unread_sms_count()) + " email " + std::to_string(s.unread_email_count()) + " calls " +
               std::to_string(missed_call_count()) + " signal " + fixed(s.signal_strength()) + " operator " +
               to_utf8(s.operator_name(u"none")) + " network " + std::to_string(s.network_connected()) + " bluetooth " +
               std::to_string(s.bluetooth_on()) + " profile " + std::to_string(static_cast<int>(s.sound_profile()));
    }

    Record& record_;
    int number_;
};

void refresh(bool activation) {
    ServiceEvent event;
    event.status_refresh = 1;
    if (activation)
        event.catalog_changed = event.tasks_changed = event.contacts_changed = 1;
    ShellServices::instance()->notify_all(event);
}

void on_refresh_timer(HWND, UINT, UINT_PTR, DWORD) { refresh(false); }

// "word argument": one of the launchers.
void perform(Record& record, const std::u16string& command_line) {
    const std::size_t blank = command_line.find(u' ');
    const std::u16string word = command_line.substr(0, blank);
    const std::u16string argument = blank == std::u16string::npos ? u"" : command_line.substr(blank + 1);
    ShellServices& services = *ShellServices::instance();
    if (word == u"call")
        record.line("call " + std::to_string(services.make_call(argument)));
    else if (word == u"sms")
        services.send_sms(argument);
    else if (word == u"email")
        services.send_email(argument);
    else if (word == u"url")
        services.open_url(argument);
    else if (!word.empty())
        record.line("unknown word " + to_utf8(word));
}

class WindowListener : public ApplicationListener {
public:
    explicit WindowListener(Record& record) : record_(record) {}
    void on_other_instance_started(const std::u16string& command_line) override { perform(record_, command_line); }
    void on_activated() override { refresh(true); }

private:
    Record& record_;
};

// Writes each line's ring count when it changed since the last look.
class RingWatch {
public:
    explicit RingWatch(Record& record) : record_(record) { instance_ = this; }
    static void look(HWND, UINT, UINT_PTR, DWORD) { instance_->check(); }

private:
    void check() {
        const auto& lines = ShellServices::instance()->lines();
        counts_.resize(lines.size(), 0);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i]->ring_count != counts_[i]) {
                counts_[i] = lines[i]->ring_count;
                record_.line("ring " + std::to_string(counts_[i]));
            }
    }

    Record& record_;
    std::vector<DWORD> counts_;
    static inline RingWatch* instance_ = nullptr;
};

std::u16string command_line(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    return from_utf8(line);
}

constexpr UINT RING_WATCH_MS = 20;

}  // namespace

int main(int argc, char** argv) {
    // The program's start-up: the sound functions come before everything else.
    sound_library();
    const std::u16string name = from_utf8(env("ORV_SERVICESDEMO_NAME", "ServicesDemo"));
    if (Application::show_running_instance_open_bracket(command_line(argc, argv), name))
        return 10;
    Record record;
    Application app(name);
    DemoServices services(record);
    DemoListener first(record, 1);
    DemoListener second(record, 2);
    WindowListener window_listener(record);
    RingWatch rings(record);
    app.set_windowed(false);
    app.set_listener(&window_listener);
    int open = 0;
    for (const auto& line : services.lines())
        open += line->line != 0;
    record.line("pid " + std::to_string(GetCurrentProcessId()));
    record.line("lines open " + std::to_string(open));
    SetTimer(0, 0, RING_WATCH_MS, RingWatch::look);
    if (const std::string ms = env("ORV_SERVICESDEMO_REFRESH_MS"); !ms.empty())
        SetTimer(0, 0, static_cast<UINT>(std::stoul(ms)), on_refresh_timer);
    record.line("ready");
    perform(record, command_line(argc, argv));
    const int result = app.run();
    record.line("ended");
    return result == 0 || result == 1 ? 0 : result;
}
