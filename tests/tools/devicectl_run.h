#pragma once
// Runs devicectl as a person or a script does, on a test device, and keeps what it printed.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_device.h"

struct Result {
    int code;
    std::string out;
    std::string err;
};

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs devicectl through the shell; env_prefix goes before the program ("env -u X").
inline Result devicectl(const TempDevice& device, const std::vector<std::string>& arguments,
                        const std::string& env_prefix = "") {
    const std::string base = device.root() + "/.run";
    std::string command = env_prefix + quoted(ORV_DEVICECTL);
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    command += " >" + quoted(base + ".out") + " 2>" + quoted(base + ".err") + "; echo $? >" + quoted(base + ".rc");
    if (std::system(command.c_str()) != 0)
        return {-1, "", "shell failed"};
    return {std::stoi(slurp(base + ".rc")), slurp(base + ".out"), slurp(base + ".err")};
}
