/*
 * Checks how device paths turn into host paths and back, how the device root and module path fall
 * back when their overrides are cleared, and which screen settings the registry can change. Each
 * test creates its own TempDevice first, because that makes a fresh folder the device root for the
 * calls that follow.
 */
#include "platform/device.h"
#include "platform/device_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry.h"
#include "tests/support/temp_device.h"

namespace {

// Components that exist take their spelling on disk, so \TEMP\brisavel.EXE.txt becomes
// /Temp/Brisavel.exe.txt. Both kinds of slash separate components, and doubled or trailing ones
// vanish.
TEST(DevicePaths, ComponentsMatchWithoutRegardToCase) {
    TempDevice device;
    device.write_file(u"\\Temp\\Brisavel.exe.txt", "x");
    const std::string root = device.root();
    struct Case {
        std::u16string device_path;
        std::string host_path;
    } cases[] = {
        {u"\\Temp\\Brisavel.exe.txt", root + "/Temp/Brisavel.exe.txt"},
        {u"\\TEMP\\brisavel.EXE.txt", root + "/Temp/Brisavel.exe.txt"},
        {u"/temp/BRISAVEL.exe.TXT", root + "/Temp/Brisavel.exe.txt"},
        {u"\\windows\\start menu\\PROGRAMS", root + "/Windows/Start Menu/Programs"},
        {u"\\Temp\\New\\Sub.txt", root + "/Temp/New/Sub.txt"},  // missing components kept as given
        {u"\\my documents\\\\x\\", root + "/My Documents/x"},
        {u"\\", root},
        {u"", root},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device_to_host_path(c.device_path), c.host_path) << std::string(c.host_path);
}

// A ".." at the root stays there: \Temp\..\..\Windows enters Temp, returns to the root, stays and
// ends in /Windows. Paths that cannot be mapped give an empty string. The explicit length of 10
// keeps the embedded NUL in the last case, where a plain literal would end at it.
TEST(DevicePaths, NeverLeaveTheRoot) {
    TempDevice device;
    const std::string root = device.root();
    struct Case {
        std::u16string device_path;
        std::string host_path;
    } cases[] = {
        {u"\\..\\..\\etc\\passwd", root + "/etc/passwd"}, {u"..", root},
        {u"\\Temp\\..\\..\\Windows", root + "/Windows"},  {u"\\Temp\\.\\x", root + "/Temp/x"},
        {u"\\Temp/../../../x/../../y", root + "/y"},      {u"C:\\Windows", ""},  // a drive is no device path
        {std::u16string(u"\\Temp\\a\0b", 10), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device_to_host_path(c.device_path), c.host_path) << c.host_path;
}

TEST(TempDevices, CopyTheBuildDevice) {
    TempDevice device(TempDevice::Source::BuildDevice);
    EXPECT_TRUE(std::filesystem::is_directory(device.host_path(u"\\Windows\\Start Menu\\Programs")));
    EXPECT_FALSE(std::filesystem::exists(device.root() + "/CMakeFiles"));
}

TEST(DevicePaths, HostPathsBackToDevicePaths) {
    TempDevice device;
    EXPECT_EQ(host_to_device_path(device.root() + "/Program Files/Brisavel/Brisavel.exe"),
              u"\\Program Files\\Brisavel\\Brisavel.exe");
    EXPECT_EQ(host_to_device_path(device.root()), u"\\");
    EXPECT_EQ(host_to_device_path(device.root() + "x/y"), u"");  // a sibling sharing the prefix
    EXPECT_EQ(host_to_device_path("/etc/passwd"), u"");
}

TEST(DeviceRoot, OverrideEnvironmentAndSystemFolder) {
    TempDevice device;
    EXPECT_EQ(device_root(), device.root());
    EXPECT_TRUE(std::filesystem::is_directory(device_system_subdir("locks")));
    EXPECT_EQ(device_system_subdir("locks"), device.root() + "/.system/locks");
    device_set_root("");  // the environment still names the device
    EXPECT_EQ(device_root(), device.root());
    // Puts the override back after the check of the environment.
    device_set_root(device.root());
}

TEST(DeviceModulePath, OverrideThenDefault) {
    TempDevice device;
    device_set_module_path(u"\\Program Files\\Brisavel\\Wakeward.exe");
    EXPECT_EQ(device_module_path(), u"\\Program Files\\Brisavel\\Wakeward.exe");
    // An empty path removes the override, and the default returns.
    device_set_module_path(u"");
    EXPECT_EQ(device_module_path(), u"\\Program Files\\Brisavel\\platform_tests");
}

TEST(DeviceScreen, DefaultsAndRegistrySettings) {
    TempDevice device;
    const DeviceScreen defaults = device_screen();
    EXPECT_EQ(defaults.width, 480);
    EXPECT_EQ(defaults.height, 640);
    EXPECT_EQ(defaults.dpi, 192);
    EXPECT_EQ(defaults.orientation, 0);

    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Device", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const DWORD width = 240;
    const DWORD dpi = 96;
    RegSetValueExW(key, u"ScreenWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), 4);
    // The lower-case name must still set the dpi, since registry value names match without regard
    // to case.
    RegSetValueExW(key, u"screendpi", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), 4);
    // Eight bytes are three digits and the terminator, two bytes each.
    RegSetValueExW(key, u"ScreenHeight", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"320"), 8);  // wrong type
    RegCloseKey(key);
    const DeviceScreen set = device_screen();
    EXPECT_EQ(set.width, 240);
    // The height stays at its default because its value is a string, while the width and dpi
    // beside it still take effect: one unusable value does not discard the others.
    EXPECT_EQ(set.height, 640);
    EXPECT_EQ(set.dpi, 96);
}

}  // namespace
