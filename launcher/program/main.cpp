// Brisavel.exe: the shell program installed in the device.
#include "launcher/win_main.h"
#include "platform/kernel.h"

// The program's own module is its instance: its icon resources (the default icon) lie beside it.
int main(int argc, char** argv) { return WinMain(GetModuleHandleW(nullptr), 0, join_arguments(argc, argv), 0); }
