#pragma once
// Runs the device console on a device and collects what it printed.
#include <cstdio>
#include <string>

#include "demo_record.h"

struct ConsoleOutput {
    int code;
    std::string text;  // standard output and standard error together
};

// devicectl with the arguments (each already one shell word), bounded to 30 s.
inline ConsoleOutput run_devicectl(const std::string& root, const std::string& arguments) {
    const std::string command =
        "timeout -s KILL 30 " + shell_word(DEVICECTL_PATH) + " --root " + shell_word(root) + " " + arguments + " 2>&1";
    ConsoleOutput out{-1, {}};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.text.append(buffer, n);
        const int status = pclose(pipe);
        out.code = status < 0 ? -1 : (status >> 8) & 0xFF;
    }
    return out;
}
