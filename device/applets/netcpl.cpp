// "netcpl.cpl": the phone's connections, one applet.
#include "device/applets/applet_module.h"

ORV_MODULE_ATTACH

namespace {

const device_module::AppletSpec APPLETS[] = {
    {u"Connections", u"Networks, modems and proxies", nullptr},
};

}  // namespace

// The count is written out as 1, so a second row would stay out of reach until it is raised here.
ORV_EXPORT LONG CPlApplet(HWND, UINT message, LPARAM parameter1, LPARAM parameter2) {
    return device_module::applet_message(u"netcpl.cpl", APPLETS, 1, message, parameter1, parameter2);
}
