#include "tools/devicectl/console.h"

#include <iostream>

int fail(int code, const std::string& message) {
    std::cerr << "devicectl: " << message << "\n";
    return code;
}
