// "devicectl launches": the phone programs started on the device, as they recorded themselves
// in \Temp\launches.log ("<time>\t<pid>\t<device path>\t<escaped command line>").
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "platform/case_map.h"
#include "platform/device.h"
#include "platform/utf8.h"
#include "tools/devicectl/phone_state_values.h"
#include "tools/devicectl/phone_verbs.h"

namespace {

constexpr unsigned long long DEFAULT_WAIT_SECONDS = 10;
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

std::string log_path() { return device_to_host_path(u"\\Temp\\launches.log"); }

std::vector<std::string> read_lines() {
    std::vector<std::string> lines;
    std::ifstream in(log_path(), std::ios::binary);
    std::string line;
    // A line still being written has no line end yet: it is read on the next pass.
    while (std::getline(in, line))
        if (!in.eof())
            lines.push_back(line);
    return lines;
}

// The program of a record: its device path's file name, or that name without its extension.
bool started(const std::string& line, const std::u16string& program) {
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    const std::size_t third = second == std::string::npos ? second : line.find('\t', second + 1);
    if (third == std::string::npos)
        return false;
    const std::u16string path = from_utf8(line.substr(second + 1, third - second - 1));
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::u16string file = fold_case(slash == std::u16string::npos ? path : path.substr(slash + 1));
    const std::size_t dot = file.rfind(u'.');
    return file == program || (dot != std::u16string::npos && file.substr(0, dot) == program);
}

int wait_for(const std::u16string& program, unsigned long long seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        for (const std::string& line : read_lines())
            if (started(line, program)) {
                std::cout << line << '\n';
                return EXIT_OK;
            }
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(EXIT_FAILED, "no start of " + to_utf8(program) + " within " + std::to_string(seconds) + " s");
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

int run(const Arguments& arguments) {
    bool clear = false;
    std::u16string program;
    unsigned long long seconds = DEFAULT_WAIT_SECONDS;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--clear") {
            clear = true;
        } else if (arguments[i] == "--wait" && i + 1 < arguments.size() && program.empty()) {
            program = fold_case(from_utf8(arguments[++i]));
            if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0 &&
                !parse_number(arguments[++i], 0, 3600, seconds))
                return fail(EXIT_USAGE, "SECONDS is a whole number from 0 to 3600");
        } else {
            return fail(EXIT_USAGE, "usage: devicectl launches [--clear] [--wait PROGRAM [SECONDS]]");
        }
    }
    if (clear) {
        std::ofstream truncate(log_path(), std::ios::binary | std::ios::trunc);
    }
    if (!program.empty())
        return wait_for(program, seconds);
    if (!clear)
        for (const std::string& line : read_lines())
            std::cout << line << '\n';
    return EXIT_OK;
}

}  // namespace

const Verb LAUNCHES_VERB = {
    "launches",
    "  launches [--clear] [--wait PROGRAM [SECONDS]]  the phone programs started; wait for one (exit 1 on\n"
    "                                            time-out)\n",
    run,
};
