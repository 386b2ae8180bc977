// "cplmain.cpl": the phone's own settings. The power, memory and clock applets (3, 4 and 16)
// show the battery, the memory and the time.
#include <ctime>
#include <string>

#include "device/applets/applet_module.h"
#include "platform/phone/phone_api.h"

// Until the loader has called this export, CPL_INIT answers 0 and the battery and memory texts
// show zeros.
ORV_MODULE_ATTACH

namespace {

// Widens each byte to one UTF-16 unit, which is right for ASCII only; the texts built below hold
// nothing else.
std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string battery_state() {
    return ascii("Battery: " + std::to_string(device_module::device_dword(BATTERY_PERCENT_VALUE, 0)) + "%");
}

std::u16string memory_state() {
    // A value that is missing or not a DWORD counts as 0, so the window still opens. The division
    // by 1024 rounds down: 1048575 shows as 1023 KB.
    const DWORD total = device_module::device_dword(MEMORY_PHYS_TOTAL_VALUE, 0);
    const DWORD available = device_module::device_dword(MEMORY_PHYS_AVAIL_VALUE, 0);
    return ascii("Memory: " + std::to_string(available / 1024) + " KB free of " + std::to_string(total / 1024) + " KB");
}

std::u16string clock_state() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // "Time: 09:05" needs 12 bytes with its terminator, so 32 leave ample room.
    char text[32];
    std::strftime(text, sizeof text, "Time: %H:%M", &local);
    return ascii(text);
}

using device_module::AppletSpec;
// The order is part of the interface: callers pick an applet by its position, and its icon follows
// from the same number. A row put in the middle shifts each one after it; Power, at 3, would lose
// icon 103 to its new neighbour.
const AppletSpec APPLETS[] = {
    {u"Owner Information", u"Your name and how to reach you", nullptr},
    {u"Password", u"Lock the phone with a password", nullptr},
    {u"Sounds & Notifications", u"Ring tones and reminders", nullptr},
    {u"Power", u"Battery state and power saving", battery_state},
    {u"Memory", u"Storage and program memory", memory_state},
    {u"Screen", u"Alignment, text size and backlight", nullptr},
    {u"Buttons", u"What the hardware buttons start", nullptr},
    {u"Input", u"Input methods and word completion", nullptr},
    {u"Today", u"Items of the start screen", nullptr},
    {u"Regional Settings", u"Language, numbers and dates", nullptr},
    {u"Remove Programs", u"Programs stored in memory", nullptr},
    {u"Menus", u"What the Start menu shows", nullptr},
    {u"About", u"Version and device identity", nullptr},
    {u"Beam", u"Receiving beamed files", nullptr},
    {u"Certificates", u"Trusted identities", nullptr},
    {u"Error Reporting", u"Sending error reports", nullptr},
    {u"Clock & Alarms", u"Time, date and alarms", clock_state},
};

}  // namespace

ORV_EXPORT LONG CPlApplet(HWND, UINT message, LPARAM parameter1, LPARAM parameter2) {
    // The count is taken from the table, so a row added at the end is answered for at once.
    return device_module::applet_message(u"cplmain.cpl", APPLETS, static_cast<int>(std::size(APPLETS)), message,
                                         parameter1, parameter2);
}
