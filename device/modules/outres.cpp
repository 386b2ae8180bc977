// "outres.dll": a module of resources only; its icons 0x2710 to 0x2712 (contacts, tasks,
// calendar) are PNG files beside it.
#include "device/modules/attached_platform.h"

ORV_MODULE_ATTACH
