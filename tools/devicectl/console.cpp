#include "tools/devicectl/console.h"

#include <iostream>

#include "platform/registry.h"

int fail(int code, const std::string& message) {
    std::cerr << "devicectl: " << message << "\n";
    return code;
}

int refuse(const std::string& verb, const Arguments& arguments, const std::string& problem, const std::string& usage) {
    std::string words = verb;
    for (const std::string& argument : arguments)
        words += " " + argument;
    fail(EXIT_USAGE, words + ": " + problem);
    return fail(EXIT_USAGE, usage);
}

std::string registry_error_text(LONG error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_PARAMETER: return "invalid name (names have at most 255 characters)";
    case ERROR_BUSY: return "registry busy: another process holds its lock; try again";
    case ERROR_BADDB: return "the device registry " + registry_file() + " is damaged";
    case ERROR_CANTOPEN: return "the device registry " + registry_file() + " cannot be opened";
    case ERROR_CANTREAD: return "the device registry " + registry_file() + " cannot be read";
    case ERROR_CANTWRITE: return "the device registry " + registry_file() + " cannot be written";
    case ERROR_DISK_FULL: return "the device is full";
    case ERROR_OUTOFMEMORY: return "out of memory";
    case ERROR_KEY_DELETED: return "the key was deleted meanwhile";
    case ERROR_MORE_DATA: return "the value kept changing while it was read";
    default: return "error " + std::to_string(error);
    }
}

int registry_failed(const std::string& what, LONG error) {
    return fail(EXIT_FAILED, what + ": " + registry_error_text(error));
}
