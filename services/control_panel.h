#pragma once
// Talking to a control-panel module: its entry point, start-up, applet count and the name, info
// and icon of one applet.
#include <string>

#include "platform/cpl.h"

// The module's "CPlApplet", or null (also for a null module).
APPLET_PROC applet_entry(HMODULE module);
bool applet_init(APPLET_PROC entry);
int applet_count(APPLET_PROC entry);

struct AppletInquiry {
    std::u16string name;  // at most CPL_NAME_LENGTH characters, whether or not a zero ends it
    std::u16string info;  // at most CPL_INFO_LENGTH characters
    HICON icon = 0;
};
// CPL_NEWINQUIRE with a fresh 468-byte record.
AppletInquiry applet_inquire(APPLET_PROC entry, int index);

// A module name that a settings key may load: a bare "*.cpl" file name, no folder.
bool is_bare_module_name(const std::u16string& file);
