// Wakeward.exe: its command line is the arguments joined by one blank.
#include <string>

#include "platform/kernel.h"
#include "platform/utf8.h"
#include "wakeward/wakeward.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    std::u16string command_line = from_utf8(line);
    return WinMain(GetModuleHandleW(nullptr), 0, command_line.data(), 0);
}
