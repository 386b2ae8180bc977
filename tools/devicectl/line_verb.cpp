// "devicectl line ...": the device's telephony lines and their calls. Every change of a call is
// handed to the running line applications as the events a telephony layer sends.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/phone/tapi.h"
#include "platform/utf8.h"
#include "tools/devicectl/phone_state_values.h"
#include "tools/devicectl/phone_verbs.h"

namespace {

constexpr char USAGE[] =
    "usage: devicectl line list | add [--media M] [--versions LOW-HIGH] [--name TEXT] | remove ID |\n"
    "       ring [--line N] [--rings K] NUMBER | answer [--line N] | hangup [--line N] | state [--line N] STATE";

struct StateName {
    const char* name;
    DWORD state;
};
constexpr StateName STATES[] = {
    {"idle", LINECALLSTATE_IDLE},
    {"offering", LINECALLSTATE_OFFERING},
    {"accepted", LINECALLSTATE_ACCEPTED},
    {"dialtone", LINECALLSTATE_DIALTONE},
    {"dialing", LINECALLSTATE_DIALING},
    {"ringback", LINECALLSTATE_RINGBACK},
    {"busy", LINECALLSTATE_BUSY},
    {"specialinfo", LINECALLSTATE_SPECIALINFO},
    {"connected", LINECALLSTATE_CONNECTED},
    {"proceeding", LINECALLSTATE_PROCEEDING},
    {"onhold", LINECALLSTATE_ONHOLD},
    {"conferenced", LINECALLSTATE_CONFERENCED},
    {"onholdpendconf", LINECALLSTATE_ONHOLDPENDCONF},
    {"onholdpendtransfer", LINECALLSTATE_ONHOLDPENDTRANSFER},
    {"disconnected", LINECALLSTATE_DISCONNECTED},
    {"unknown", LINECALLSTATE_UNKNOWN},
};

int usage() { return fail(EXIT_USAGE, USAGE); }

std::string state_name(DWORD state) {
    for (const StateName& s : STATES)
        if (s.state == state)
            return s.name;
    return std::to_string(state);
}

bool parse_state(const std::string& text, DWORD& state) {
    for (const StateName& s : STATES)
        if (text == s.name) {
            state = s.state;
            return true;
        }
    return false;
}

// Decimal or 0x-prefixed hexadecimal, at most 32 bits.
bool parse_dword(const std::string& text, DWORD& out) {
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (first == last || error != std::errc() || end != last || value > 0xFFFFFFFFull)
        return false;
    out = static_cast<DWORD>(value);
    return true;
}

std::string hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Options "--name VALUE" before the plain words; false on an unknown or valueless option.
struct Options {
    std::vector<std::pair<std::string, std::string>> named;
    Arguments words;
    const std::string* find(const std::string& name) const {
        for (const auto& [key, value] : named)
            if (key == name)
                return &value;
        return nullptr;
    }
};

bool parse_options(const Arguments& arguments, std::initializer_list<const char*> allowed, Options& out) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].rfind("--", 0) != 0) {
            out.words.push_back(arguments[i]);
            continue;
        }
        bool known = false;
        for (const char* name : allowed)
            known = known || arguments[i] == name;
        if (!known || i + 1 >= arguments.size())
            return false;
        out.named.emplace_back(arguments[i], arguments[i + 1]);
        ++i;
    }
    return true;
}

// The line named by --line, else the first line; false when there is none such.
bool chosen_line(const Options& options, DeviceLine& line) {
    const std::vector<DeviceLine> lines = device_lines();
    DWORD id = lines.empty() ? 0 : lines.front().id;
    if (const std::string* text = options.find("--line"))
        if (!parse_dword(*text, id))
            return false;
    for (const DeviceLine& candidate : lines)
        if (candidate.id == id) {
            line = candidate;
            return true;
        }
    return false;
}

int run_list() {
    for (const DeviceLine& line : device_lines()) {
        DeviceCall call;
        device_line_call(line.id, call);
        std::cout << line.id << " media " << line.media_modes << " versions " << hex(line.version_low) << '-'
                  << hex(line.version_high) << " call " << state_name(call.call_id ? call.state : LINECALLSTATE_IDLE)
                  << " rings " << call.ring_count << " name " << to_utf8(line.name) << '\n';
    }
    return EXIT_OK;
}

int run_add(const Options& options) {
    DeviceLine line;
    if (!options.words.empty())
        return usage();
    if (const std::string* media = options.find("--media"))
        if (!parse_dword(*media, line.media_modes) || line.media_modes == 0)
            return fail(EXIT_USAGE, "--media is a non-zero set of media mode bits");
    if (const std::string* versions = options.find("--versions")) {
        const std::size_t dash = versions->find('-');
        if (dash == std::string::npos || !parse_dword(versions->substr(0, dash), line.version_low) ||
            !parse_dword(versions->substr(dash + 1), line.version_high) || line.version_low > line.version_high)
            return fail(EXIT_USAGE, "--versions is LOW-HIGH with LOW <= HIGH");
    }
    if (const std::string* name = options.find("--name"))
        line.name = from_utf8(*name);
    if (!device_line_add(line))
        return fail(EXIT_FAILED, "the device registry refused the line");
    std::cout << line.id << '\n';
    return EXIT_OK;
}

int run_remove(const Options& options) {
    DWORD id = 0;
    if (options.words.size() != 1 || !parse_dword(options.words[0], id))
        return usage();
    bool removed = false;
    if (!device_line_remove(id, removed))
        return fail(EXIT_FAILED, "the device registry refused the change");
    return removed ? EXIT_OK : fail(EXIT_FAILED, "no line " + options.words[0]);
}

int saved(DWORD line, const DeviceCall& call) {
    return device_set_line_call(line, call) ? EXIT_OK : fail(EXIT_FAILED, "the device registry refused the call");
}

void send_state(const DeviceLine& line, DeviceCall& call, DWORD state) {
    call.state = state;
    line_inject(line.id, LINE_CALLSTATE, state, 0, call);
}

int run_ring(const DeviceLine& line, const Options& options) {
    DWORD rings = 1;
    if (options.words.size() != 1)
        return usage();
    if (const std::string* text = options.find("--rings"))
        if (!parse_dword(*text, rings) || rings > 1000)
            return fail(EXIT_USAGE, "--rings is a count from 0 to 1000");
    DeviceCall call;
    device_line_call(line.id, call);
    const bool ongoing = call.call_id != 0 && call.state == LINECALLSTATE_OFFERING;
    if (!ongoing) {
        call = DeviceCall{};
        call.call_id = device_next_call_id();
        call.caller_id = from_utf8(options.words[0]).substr(0, MAX_CALLER_ID);
        send_state(line, call, LINECALLSTATE_OFFERING);
        line_inject(line.id, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID, 0, call);
    }
    for (DWORD i = 0; i < rings; ++i)
        line_inject(line.id, LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, ++call.ring_count, call);
    return saved(line.id, call);
}

int run_answer(const DeviceLine& line) {
    DeviceCall call;
    device_line_call(line.id, call);
    if (!call.call_id)
        return fail(EXIT_FAILED, "no call on line " + std::to_string(line.id));
    call.answered = true;
    send_state(line, call, LINECALLSTATE_CONNECTED);
    return saved(line.id, call);
}

int run_hangup(const DeviceLine& line) {
    DeviceCall call;
    device_line_call(line.id, call);
    if (!call.call_id)
        return fail(EXIT_FAILED, "no call on line " + std::to_string(line.id));
    send_state(line, call, LINECALLSTATE_DISCONNECTED);
    send_state(line, call, LINECALLSTATE_IDLE);
    if (!call.answered && !set_missed_calls(missed_calls() + 1))
        return fail(EXIT_FAILED, "the device registry refused the missed call");
    return saved(line.id, DeviceCall{});
}

int run_state(const DeviceLine& line, const Options& options) {
    DWORD state = 0;
    if (options.words.size() != 1 || !parse_state(options.words[0], state))
        return fail(EXIT_USAGE,
                    "STATE is one of idle, offering, accepted, dialtone, dialing, ringback, busy, "
                    "specialinfo, connected, proceeding, onhold, conferenced, onholdpendconf, "
                    "onholdpendtransfer, disconnected, unknown");
    DeviceCall call;
    device_line_call(line.id, call);
    if (!call.call_id)
        call.call_id = device_next_call_id();
    call.answered = call.answered || state == LINECALLSTATE_CONNECTED;
    send_state(line, call, state);
    return saved(line.id, state == LINECALLSTATE_IDLE ? DeviceCall{} : call);
}

int run(const Arguments& arguments) {
    if (arguments.empty())
        return usage();
    const std::string action = arguments[0];
    Options options;
    if (!parse_options(Arguments(arguments.begin() + 1, arguments.end()),
                       {"--media", "--versions", "--name", "--line", "--rings"}, options))
        return usage();
    if (action == "list")
        return options.words.empty() && options.named.empty() ? run_list() : usage();
    if (action == "add")
        return run_add(options);
    if (action == "remove")
        return run_remove(options);
    DeviceLine line;
    const bool call_action = action == "ring" || action == "answer" || action == "hangup" || action == "state";
    if (!call_action)
        return usage();
    if (!chosen_line(options, line))
        return fail(EXIT_USAGE, "no such line");
    if (action == "ring")
        return run_ring(line, options);
    if (!options.words.empty() && action != "state")
        return usage();
    if (action == "answer")
        return run_answer(line);
    if (action == "hangup")
        return run_hangup(line);
    return run_state(line, options);
}

}  // namespace

const Verb LINE_VERB = {
    "line",
    "  line list | line add [--media M] [--versions LOW-HIGH] [--name TEXT] | line remove ID\n"
    "  line ring [--line N] [--rings K] NUMBER   offering, caller id, K ringing notices\n"
    "  line answer|hangup [--line N]             an unanswered call hung up is a missed call\n"
    "  line state [--line N] STATE               any call state (idle, offering, ..., disconnected)\n",
    run,
};
