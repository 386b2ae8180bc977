// Brisavel.exe: the shell program installed in the device.
#include "launcher/win_main.h"

int main(int argc, char** argv) { return WinMain(0, 0, join_arguments(argc, argv), 0); }
