#pragma once
// The shell's entry function: one running shell per device, which takes the words of every
// later start.
#include <string>

#include "platform/types.h"

// The command-line text of a program's arguments: joined by one blank, empty for none.
std::u16string join_arguments(int argc, const char* const* argv);

// Always 0.
int WinMain(HINSTANCE instance, HINSTANCE previous, const std::u16string& command_line, int show);
