#pragma once
// What every verb of devicectl shares: its arguments, its messages and its exit codes.
#include <string>
#include <vector>

#include "platform/types.h"

using Arguments = std::vector<std::string>;

// Exit codes: 0 done, 1 the thing asked for does not exist or failed, 2 a usage error.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// One verb: "devicectl <name> ...". run gets the arguments after the name.
struct Verb {
    const char* name;
    const char* usage;  // the lines of the verb's usage, each ending in '\n'
    int (*run)(const Arguments& arguments);
};

// Writes "devicectl: <message>" on stderr and returns code.
int fail(int code, const std::string& message);
// A usage error: "<words>: <what is wrong>", then the usage line; returns EXIT_USAGE.
int refuse(const std::string& verb, const Arguments& arguments, const std::string& problem, const std::string& usage);

// The text of every error the device registry answers with.
std::string registry_error_text(LONG error);
// fail(EXIT_FAILED, "<what>: <the error's text>").
int registry_failed(const std::string& what, LONG error);
