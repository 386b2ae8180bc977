// Control-panel modules for tests, one build per behaviour (TESTCPL_FILE names the module):
// TESTCPL_REFUSE_INIT answers CPL_INIT with 0, TESTCPL_NO_ENTRY exports no CPlApplet,
// TESTCPL_NO_ICON gives applet 0 no icon, TESTCPL_FULL_TEXT fills all 32 and 64 characters of
// the name and info. Two applets each; "orv_test_inquiries" counts CPL_NEWINQUIRE messages.
#include "device/applets/applet_module.h"

ORV_MODULE_ATTACH

namespace {

int g_inquiries = 0;

// The module built without an entry reads neither table.
#ifdef TESTCPL_FULL_TEXT
[[maybe_unused]] const device_module::AppletSpec APPLETS[] = {
    {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", u"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz01", nullptr},
    {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", u"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz01", nullptr},
};
#else
[[maybe_unused]] const device_module::AppletSpec APPLETS[] = {
    {u"Test Zero", u"The first test applet", nullptr},
    {u"Test One", u"The second test applet", nullptr},
};
#endif

}  // namespace

ORV_EXPORT int orv_test_inquiries() { return g_inquiries; }

#ifndef TESTCPL_NO_ENTRY
ORV_EXPORT LONG CPlApplet(HWND, UINT message, LPARAM parameter1, LPARAM parameter2) {
#ifdef TESTCPL_REFUSE_INIT
    if (message == CPL_INIT)
        return 0;
#endif
    if (message == CPL_NEWINQUIRE)
        ++g_inquiries;
    const LONG answer = device_module::applet_message(TESTCPL_FILE, APPLETS, 2, message, parameter1, parameter2);
#ifdef TESTCPL_FULL_TEXT
    // Whatever follows the texts is not theirs either.
    if (message == CPL_NEWINQUIRE)
        if (auto* info = reinterpret_cast<NEWCPLINFO*>(parameter2))
            for (WCHAR& ch : info->szHelpFile)
                ch = u'X';
#endif
#ifdef TESTCPL_NO_ICON
    if (message == CPL_NEWINQUIRE && parameter1 == 0)
        if (auto* info = reinterpret_cast<NEWCPLINFO*>(parameter2); info && info->hIcon) {
            device_module::g_platform.destroy_icon(info->hIcon);
            info->hIcon = 0;
        }
#endif
    return answer;
}
#endif
